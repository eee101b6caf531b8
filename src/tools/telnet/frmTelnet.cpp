/*
 * The telnet tool window: a toolbar, a screen view on a coloured area and a four-panel status bar,
 * wired to a SocketControl and to a TelnetNegotiation. Received bytes go from the socket through
 * WinsockClient_DataArrival into the negotiation, which hands data runs to the view and answers to
 * sendToHost; keys go from keyPressEvent through TelnetKeyBytes and escapeData to sendToHost.
 * m_connectIssued, m_connected and m_closing track the connection, and a CloseGuard holds back a
 * window close that arrives while a settings dialog is running. The constructor reads UTF-8 mode
 * from the locale once, and it drives both the screen and BINARY.
 */
#include "tools/telnet/frmTelnet.h"

#include "kb/frmmain.h"
#include "kb/tooldock.h"
#include "platform/net/SocketControl.h"
#include "shell/messagebox.h"
#include "tools/ftp/CheckInternetActiveCon.h"
#include "tools/telnet/TelnetKeys.h"
#include "tools/telnet/TelnetScreenView.h"
#include "tools/telnet/frmTCPIP.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <langinfo.h>

namespace {

// The program's locale (Qt has set it from the environment) speaks UTF-8.
bool localeIsUtf8()
{
    // Upper-cases the codeset and drops hyphens, so "utf-8" and "UTF8" both become "UTF8"; any
    // other codeset gives false.
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper().replace('-', "");
    return codeset == "UTF8";
}

frmTelnet::DialogRunner &dialogRunner()
{
    // A single runner shared by every window, empty until setDialogRunner sets it; while it is
    // empty, runSettingsDialog falls back to dialog.exec().
    static frmTelnet::DialogRunner runner;
    return runner;
}

} // namespace

frmTelnet::frmTelnet(FrmMain *main, QWidget *parent) : QWidget(parent), m_main(main)
{
    setObjectName(QStringLiteral("frmTelnet"));
    setWindowTitle(QStringLiteral("Vareri-R"));
    setFocusPolicy(Qt::StrongFocus);

    createToolbar();
    // The screen sits on the window's colour, whatever room the window has beyond 80 x 25
    // cells.
    auto *screenArea = new QWidget(this);
    screenArea->setAutoFillBackground(true);
    QPalette black = screenArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    screenArea->setPalette(black);
    m_view = new TelnetScreenView(screenArea);
    m_view->setFocusProxy(this); // the window takes the keyboard itself
    connect(m_view, &TelnetScreenView::windowColorsChanged, screenArea,
            [screenArea](const QColor &back) {
                QPalette colours = screenArea->palette();
                colours.setColor(QPalette::Window, back);
                screenArea->setPalette(colours);
            });
    auto *screenLayout = new QVBoxLayout(screenArea);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->addWidget(m_view, 0, Qt::AlignLeft | Qt::AlignTop);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("stbStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    // Panel i shows status index i + 1 in setStatus and statusPanel; the outer two panels get
    // stretch 2 and the middle two get stretch 1.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(m_statusBar);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_statusBar->addWidget(m_panels[i], i == 0 || i == 3 ? 2 : 1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(screenArea, 1);
    layout->addWidget(m_statusBar);

    m_socket = new SocketControl(this);
    connect(m_socket, &SocketControl::connected, this, &frmTelnet::WinsockClient_Connect);
    connect(m_socket, &SocketControl::dataArrival, this, &frmTelnet::WinsockClient_DataArrival);
    connect(m_socket, &SocketControl::closed, this, [this] {
        WinsockClient_DataArrival(); // what the host said last still reaches the screen
        CloseConnection();
    });
    connect(m_socket, &SocketControl::error, this, &frmTelnet::WinsockClient_Error);

    // The negotiation holds no socket. Its answers go through sendToHost, so a failed write closes
    // the connection here as well.
    m_negotiation.setSendHandler([this](const QByteArray &bytes) { sendToHost(bytes); });
    m_negotiation.setDataHandler(
        [this](const char *data, qsizetype size) { m_view->writeData(data, size_t(size)); });
    m_negotiation.setTraceHandler([this](const QString &text) {
        if (TraceOn)
            qDebug().noquote() << "telnet:" << text;
    });

    // The main window's docking service shows the toolbar in the top band while this window
    // is the active child, and sends it home otherwise.
    if (m_main) {
        m_dock = m_main->toolDock();
        // The last entry is the callback that brings the toolbar back into this window when the
        // dock gives it up.
        m_dock->add(this, {m_toolbar, nullptr, nullptr, [this] { takeBackToolbar(); }});
    }

    SetPar();
    setStatus(1, QStringLiteral("Please start the connection session."));
    m_view->InitTerminal();
    // The locale is read only here, so a later locale change never reaches an open window.
    // setBinary only takes effect at the next connectionOpened, which is always later than this.
    const bool utf8 = localeIsUtf8();
    m_view->screen().setUtf8(utf8);
    m_negotiation.setBinary(utf8);
}

bool frmTelnet::utf8() const
{
    return m_view->screen().utf8();
}

frmTelnet::~frmTelnet()
{
    if (m_dock)
        m_dock->remove(this);
}

void frmTelnet::createToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("TBTelnet"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Button
    {
        const char *key;
        const char *tip;
        QStyle::StandardPixmap icon;
        void (frmTelnet::*action)();
    };
    const Button buttons[] = {
        {"Connect", "Start Telnet Connection.", QStyle::SP_MediaPlay, &frmTelnet::ConnectHost},
        {"Config", "Config Current Telnet Connection.", QStyle::SP_FileDialogDetailedView,
         &frmTelnet::ShowConfig},
        {"Stop", "Stop Current Connection.", QStyle::SP_MediaStop, &frmTelnet::CloseConnection},
        {"Exit", "Exit", QStyle::SP_DialogCloseButton, &frmTelnet::ExitTool},
    };
    for (const Button &button : buttons) {
        QAction *action = m_toolbar->addAction(style()->standardIcon(button.icon),
                                               QString::fromLatin1(button.key));
        action->setObjectName(QString::fromLatin1(button.key));
        action->setToolTip(QString::fromLatin1(button.tip));
        connect(action, &QAction::triggered, this, button.action);
        m_buttons.append(action);
    }
}

QAction *frmTelnet::toolbarButton(const QString &key) const
{
    for (QAction *action : m_buttons) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

QString frmTelnet::statusPanel(int index) const
{
    if (index < 1 || index > 4)
        return {};
    return m_panels[index - 1]->text();
}

void frmTelnet::setStatus(int index, const QString &text)
{
    // There is no range check, unlike statusPanel: callers pass 1 to 4.
    m_panels[index - 1]->setText(text);
}

void frmTelnet::SetPar()
{
    if (m_dock)
        m_dock->dock(this);
}

void frmTelnet::SetParBack()
{
    if (m_dock)
        m_dock->undock(this);
}

void frmTelnet::takeBackToolbar()
{
    // This acts only when the dock has reparented the toolbar. It goes back in at position 0 of
    // the box layout, above the screen area, as the constructor placed it.
    if (m_toolbar && m_toolbar->parentWidget() != this) {
        m_toolbar->setParent(this);
        if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
            box->insertWidget(0, m_toolbar);
        m_toolbar->show();
    }
}

void frmTelnet::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void frmTelnet::runSettingsDialog()
{
    frmTCPIP dialog(this, this);
    // This points at a stack object only while the dialog runs, so closeEvent can reject it. It
    // must be cleared before the dialog goes out of scope.
    m_settingsDialog = &dialog;
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog.exec();
    m_settingsDialog = nullptr;
    // The dialog may have changed TraceOn; the screen's tracing follows it.
    m_view->screen().setTraceOn(TraceOn);
}

void frmTelnet::ConnectHost()
{
    // For this scope the guard reports busy, so a close that arrives during the dialog is deferred
    // rather than tearing the window down under it.
    const CloseGuard::Operation operation(m_closeGuard);
    if (!IsInternetActive()) {
        MsgBoxEx(QStringLiteral("There is no active Internet connection in your computer, please "
                                "connect to Internet first!"),
                 105, 4, QStringLiteral("FAILED"));
        return;
    }
    // Cancel keeps the stored host and port, and Connect goes on with them.
    runSettingsDialog();
    // A close deferred during the dialog rejected it; returning here means no socket is opened for
    // a window on its way out.
    if (m_closeGuard.closePending())
        return; // the window is closing: no connection either
    // Blocks a second connect while one is issued or open. CloseConnection and WinsockClient_Error
    // clear the flag.
    if (m_connectIssued)
        return;
    m_connectIssued = true;
    // A socket still in use is aborted and its ports reset before it is pointed at the new host.
    if (m_socket->state() != SocketControl::Closed) {
        m_socket->abort();
        m_socket->setRemotePort(0);
        m_socket->setLocalPort(0);
    }
    m_socket->setRemoteHost(Host);
    m_socket->setRemotePort(Port);
    m_view->InitTerminal();
    setStatus(4, QStringLiteral("Connecting to Remote Host"));
    setFocus();
    m_socket->connectToHost();
}

void frmTelnet::ShowConfig()
{
    const CloseGuard::Operation operation(m_closeGuard);
    runSettingsDialog();
}

void frmTelnet::CloseConnection()
{
    // A nested call made while this one runs, for instance from a signal raised during close(),
    // returns at once.
    if (m_closing)
        return;
    m_closing = true;
    setStatus(1, QStringLiteral("Closed"));
    setStatus(2, QString());
    // Panel 3 keeps the local address after the close; panel 2, the remote address, is emptied.
    setStatus(3, m_socket->localIP());
    setStatus(4, QStringLiteral("Connection Reset"));
    m_socket->close();
    m_socket->setRemotePort(0);
    m_socket->setLocalPort(0);
    m_connectIssued = false;
    m_connected = false;
    m_closing = false;
}

void frmTelnet::ExitTool()
{
    CloseConnection();
    // Inside the MDI area, closing the frame takes the subwindow away with the form. A form shown
    // on its own closes itself.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void frmTelnet::WinsockClient_Connect()
{
    // The offer is sent before m_connected is set, so it goes out ahead of any typed key, which
    // keyPressEvent drops until then.
    m_negotiation.connectionOpened();
    m_connected = true;
    setStatus(1, QStringLiteral("Connected"));
    setStatus(2, m_socket->remoteHostIP());
    setStatus(3, m_socket->localIP());
    setStatus(4, QStringLiteral("Connection Accepted By Remote Host"));
}

void frmTelnet::WinsockClient_DataArrival()
{
    // Busy stops re-entry. If a handler spins the event loop and dataArrival fires again, the
    // outer while loop reads those bytes itself.
    if (Busy)
        return;
    Busy = true;
    m_view->setBusy(true);
    // The cursor stays suspended for the whole batch and is restored once at the end.
    m_view->CursorSuspend(true);
    // Qt signals once for bytes that arrive together: read until the socket is empty.
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->getData();
        // An empty read ends the loop even if bytesAvailable still reports bytes, so the loop
        // cannot spin.
        if (bytes.isEmpty())
            break;
        m_negotiation.receive(bytes);
    }
    m_view->CursorSuspend(false);
    m_view->setBusy(false);
    Busy = false;
}

void frmTelnet::WinsockClient_Error(int number, const QString &description)
{
    setStatus(4, QStringLiteral("%1 - %2").arg(number).arg(description));
    // The socket is neither closed nor reset here; only the flags are cleared, so Connect can be
    // issued again.
    m_connectIssued = false;
    m_connected = false;
}

void frmTelnet::sendToHost(const QByteArray &bytes)
{
    // A send that fails means the connection is gone: show it as closed.
    if (!m_socket->sendData(bytes))
        CloseConnection();
}

bool frmTelnet::event(QEvent *event)
{
    // While connected every key belongs to the host, the main window's shortcuts included.
    if (event->type() == QEvent::ShortcutOverride && m_connected) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void frmTelnet::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (!m_connected)
        return;
    // The key's bytes depend on application cursor mode (arrows as ESC O x), UTF-8 mode, whether
    // BINARY is on for our side, and whether the host has shown no telnet at all.
    const QByteArray bytes = TelnetKeyBytes(
        event->key(), event->modifiers(), event->text(), m_view->screen().cursorKeysApplication(),
        utf8(), m_negotiation.localEnabled(TelnetNegotiation::OptBinary),
        !m_negotiation.hostSpeaksTelnet());
    // A key that maps to a single NUL is dropped, like an empty mapping.
    if (bytes.isEmpty() || bytes == QByteArray(1, '\0'))
        return;
    // Every key's bytes pass through escapeData, whether or not the host speaks telnet.
    sendToHost(TelnetNegotiation::escapeData(bytes));
}

bool frmTelnet::focusNextPrevChild(bool)
{
    // Returning false stops Tab and Backtab from moving focus, so they reach keyPressEvent.
    return false; // Tab goes to the host
}

void frmTelnet::closeEvent(QCloseEvent *event)
{
    // A close that arrives while a dialog of ours is up (from a timer or another window)
    // ends the dialog and waits for it to unwind; the window then closes itself.
    if (m_closeGuard.busy()) {
        // Rejecting the dialog unwinds runSettingsDialog; ConnectHost then sees closePending and
        // returns without connecting.
        m_closeGuard.deferClose();
        if (m_settingsDialog)
            m_settingsDialog->reject();
        event->ignore();
        return;
    }
    m_socket->abort();
    m_socket->setRemoteHost(QStringLiteral("0.0.0.0"));
    m_socket->setRemotePort(0);
    m_connectIssued = false;
    m_connected = false;
    if (m_dock)
        m_dock->remove(this);
    event->accept();
}
