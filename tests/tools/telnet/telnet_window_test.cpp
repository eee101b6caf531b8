/*
 * Drives frmTelnet, the telnet tool window, through its toolbar, settings dialog, key presses and
 * status panels. Static hooks stand in for what a test cannot click: setDialogRunner answers the
 * frmTCPIP dialog, SetInternetActiveCheck fakes connectivity, and setToolWindowFactory lets
 * FrmMain create the window; init and cleanup reset them between tests. ScriptedHost is a local
 * QTcpServer that records what the window sends and replies with chosen bytes, while TelnetdPeer
 * supplies a real telnetd for login and shell sessions. The locale is set to C because a window
 * picks 8-bit or UTF-8 text when it is built.
 */
#include "TelnetdPeer.h"
#include "kb/frmmain.h"
#include "platform/net/SocketControl.h"
#include "scriptedprompter.h"
#include "testsupport.h"
#include "tools/ftp/CheckInternetActiveCon.h"
#include "tools/telnet/TelnetScreenView.h"
#include "tools/telnet/frmTCPIP.h"
#include "tools/telnet/frmTelnet.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <clocale>

namespace {

// Rows of the window's screen as Latin-1 text, each ended by a newline.
QString screenText(frmTelnet &window)
{
    const Telnet &screen = window.screenView()->screen();
    QString text;
    for (int row = 0; row < Telnet::Rows; ++row)
        text += QString::fromLatin1(screen.ScreenText(row)) + QLatin1Char('\n');
    return text;
}

// Answers the settings dialog with these entries and OK.
void answerDialog(const QString &host, const QString &port)
{
    // The runner returns what cmdOK_Click returns, so the caller learns whether the entries were
    // accepted.
    frmTelnet::setDialogRunner([host, port](frmTCPIP &dialog) {
        dialog.txtRemoteAddress->setText(host);
        dialog.txtPort->setText(port);
        return dialog.cmdOK_Click();
    });
}

// The bytes a window sends first on every connection, the same offer TelnetNegotiation is checked
// against; a host receiving exactly these shows the connection was made.
const QByteArray offer("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfb\x18\xff\xfb\x20");

// A host that the test scripts byte by byte.
struct ScriptedHost
{
    QTcpServer server;
    // The most recently accepted connection; null until a client connects.
    QTcpSocket *peer = nullptr;
    QByteArray received;

    ScriptedHost()
    {
        // Port 0 lets the system pick a free port, which port() reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            peer = socket;
            // received grows across reads, and tests clear it between steps.
            QObject::connect(socket, &QTcpSocket::readyRead,
                             [this, socket] { received += socket->readAll(); });
        });
    }
    QString port() const { return QString::number(server.serverPort()); }
    // Needs a connected peer; flush writes at once instead of waiting for the event loop.
    void say(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
};

} // namespace

class TelnetWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The 8-bit terminal, whatever the machine's locale (the UTF-8 one is in e2e).
        setlocale(LC_CTYPE, "C");
    }
    void init()
    {
        // Every test starts online with no dialog runner, and those that connect install their
        // own.
        SetInternetActiveCheck([] { return true; });
        frmTelnet::setDialogRunner(nullptr);
    }
    void cleanup()
    {
        // Clears the static hooks so none outlives the test that set it.
        SetInternetActiveCheck(nullptr);
        frmTelnet::setDialogRunner(nullptr);
        FrmMain::setToolWindowFactory(QStringLiteral("Telnet"), nullptr);
    }

    void docksIntoTheMainWindow();
    void idleWindow();
    void noNetworkRefusesBeforeAsking();
    void cancelledDialogConnectsToTheStoredHost();
    void refusedPortShowsTheError();
    void scriptedHost();
    void settingsDialog_data();
    void settingsDialog();
    void traceTickPersists();
    void settingsWhileConnectedClose();
    void closeDuringTheDialogWaitsForIt();
    void realServer();
    void realShell();
};

void TelnetWindowTest::docksIntoTheMainWindow()
{
    TestSupport::TempDataRoot root;
    ScriptedPrompter prompter;
    // The main window creates the Telnet tool window through this factory when its toolbar button
    // is clicked.
    FrmMain::setToolWindowFactory(QStringLiteral("Telnet"),
                                  [](FrmMain *m) { return new frmTelnet(m); });
    FrmMain main;
    main.MDIForm_Load();
    main.show();

    main.TBTool_ButtonClick(QStringLiteral("Telnet"));
    auto *telnet = qobject_cast<frmTelnet *>(main.toolWindow(QStringLiteral("Telnet")));
    QVERIFY(telnet);
    QCOMPARE(telnet->windowTitle(), QStringLiteral("Vareri-R"));
    QCOMPARE(telnet->statusPanel(1), QStringLiteral("Please start the connection session."));
    QToolBar *toolbar = telnet->TBTelnet();
    QCOMPARE(toolbar->objectName(), QStringLiteral("TBTelnet"));
    // While docked, the window's toolbar lives in the main window's panel holder.
    QCOMPARE(toolbar->parentWidget(), main.PanelHolder);
    QVERIFY(!toolbar->isHidden());
    QCOMPARE(telnet->toolbarButton(QStringLiteral("Connect"))->toolTip(),
             QStringLiteral("Start Telnet Connection."));
    QCOMPARE(telnet->toolbarButton(QStringLiteral("Config"))->toolTip(),
             QStringLiteral("Config Current Telnet Connection."));
    QCOMPARE(telnet->toolbarButton(QStringLiteral("Stop"))->toolTip(),
             QStringLiteral("Stop Current Connection."));

    // Releasing hands the toolbar back to the window; SetPar docks it again, and a second SetPar
    // must not add a copy.
    main.ReleaseToolParents();
    QCOMPARE(toolbar->parentWidget(), telnet);
    QVERIFY(main.PanelLeftDock->isHidden());
    telnet->SetPar();
    QCOMPARE(toolbar->parentWidget(), main.PanelHolder);
    telnet->SetPar(); // docking twice changes nothing
    QCOMPARE(main.PanelHolder->findChildren<QToolBar *>(QStringLiteral("TBTelnet")).size(), 1);

    // Another child's activation takes the toolbar back; the telnet window's own hides the
    // left panel.
    QMdiSubWindow *other = main.mdiArea()->addSubWindow(new QLabel(QStringLiteral("other")));
    other->show();
    main.mdiArea()->setActiveSubWindow(other);
    QCOMPARE(toolbar->parentWidget(), telnet);
    main.setPanelLeftVisible(true);
    auto *frame = qobject_cast<QMdiSubWindow *>(telnet->parentWidget());
    frame->show(); // hidden by the release above
    main.mdiArea()->setActiveSubWindow(frame);
    QVERIFY(main.PanelLeftDock->isHidden());
    telnet->SetPar();

    // Exit takes the toolbar out of the main window with the window.
    QPointer<QToolBar> guard(toolbar);
    telnet->toolbarButton(QStringLiteral("Exit"))->trigger();
    QTRY_VERIFY(!guard);
    QVERIFY(main.PanelHolder->findChildren<QToolBar *>(QStringLiteral("TBTelnet")).isEmpty());
}

void TelnetWindowTest::idleWindow()
{
    frmTelnet telnet(nullptr);
    telnet.show();
    // Keys before any connection go nowhere.
    QTest::keyClick(&telnet, Qt::Key_A);
    QTest::keyClick(&telnet, Qt::Key_Return);
    QCOMPARE(telnet.WinsockClient()->state(), int(SocketControl::Closed));
    // Stop while idle still reports the close, with this machine's address.
    telnet.toolbarButton(QStringLiteral("Stop"))->trigger();
    QCOMPARE(telnet.statusPanel(1), QStringLiteral("Closed"));
    // Panel 3 must parse as an IP address; the message shows what it held otherwise.
    QVERIFY2(!QHostAddress(telnet.statusPanel(3)).isNull(), qPrintable(telnet.statusPanel(3)));
    QCOMPARE(telnet.statusPanel(4), QStringLiteral("Connection Reset"));
}

void TelnetWindowTest::noNetworkRefusesBeforeAsking()
{
    ScriptedPrompter prompter;
    int dialogs = 0;
    SetInternetActiveCheck([] { return false; }); // the check the FTP window uses too
    // The runner counts its calls and would accept, but it is never reached because the
    // connectivity check fails first.
    frmTelnet::setDialogRunner([&dialogs](frmTCPIP &) { return ++dialogs > 0; });
    frmTelnet telnet(nullptr);
    telnet.ConnectHost();
    QCOMPARE(dialogs, 0);
    QCOMPARE(prompter.calls().size(), 1);
    const ScriptedPrompter::Call call = prompter.calls().first();
    QCOMPARE(call.prompt, QStringLiteral("There is no active Internet connection in your "
                                         "computer, please connect to Internet first!"));
    QCOMPARE(call.icon, 105);
    QCOMPARE(call.buttonSet, 4);
    QCOMPARE(call.title, QStringLiteral("FAILED"));
    // No connect attempt follows the message.
    QVERIFY(!telnet.isConnectIssued());
}

void TelnetWindowTest::cancelledDialogConnectsToTheStoredHost()
{
    // Cancel drops what was typed; Connect goes on to the host and port stored before.
    ScriptedHost host;
    // The runner types a new address, then cancels and returns false.
    frmTelnet::setDialogRunner([](frmTCPIP &dialog) {
        dialog.txtRemoteAddress->setText(QStringLiteral("10.0.0.1"));
        dialog.cmdCancel_Click();
        return false;
    });
    frmTelnet telnet(nullptr);
    telnet.Host = QStringLiteral("127.0.0.1");
    telnet.Port = quint16(host.port().toUInt());
    telnet.ConnectHost();
    // The offer still reaches the stored Host and Port, and Host keeps its value, so Cancel
    // discarded the typed address.
    QTRY_COMPARE(host.received, offer);
    QCOMPARE(telnet.Host, QStringLiteral("127.0.0.1"));
}

void TelnetWindowTest::refusedPortShowsTheError()
{
    ScriptedPrompter prompter;
    // A port with nothing listening, so the connect fails.
    answerDialog(QStringLiteral("127.0.0.1"), QString::number(TelnetdPeer::closedPort()));
    frmTelnet telnet(nullptr);
    telnet.ConnectHost();
    // Set at once and cleared when the refusal arrives; the error goes to panel 4, not to a
    // message box.
    QVERIFY(telnet.isConnectIssued());
    QTRY_VERIFY(telnet.statusPanel(4).startsWith(QLatin1String("10061 - ")));
    QVERIFY(!telnet.isConnectIssued());
    QVERIFY(!telnet.isConnected());
    QVERIFY(prompter.calls().isEmpty());
}

void TelnetWindowTest::scriptedHost()
{
    ScriptedHost host;
    answerDialog(QStringLiteral("127.0.0.1"), host.port());
    frmTelnet telnet(nullptr);
    telnet.show();
    telnet.ConnectHost();
    // Status right after ConnectHost, before the event loop has completed the connection.
    QCOMPARE(telnet.statusPanel(4), QStringLiteral("Connecting to Remote Host"));
    // Once the offer arrives the window is connected, with remote host and local address both
    // loopback.
    QTRY_COMPARE(host.received, offer);
    QVERIFY(telnet.isConnected());
    QCOMPARE(telnet.statusPanel(1), QStringLiteral("Connected"));
    QCOMPARE(telnet.statusPanel(2), QStringLiteral("127.0.0.1"));
    QCOMPARE(telnet.statusPanel(3), QStringLiteral("127.0.0.1"));
    QCOMPARE(telnet.statusPanel(4), QStringLiteral("Connection Accepted By Remote Host"));

    // A second Connect while connected only shows the dialog (here cancelled).
    frmTelnet::setDialogRunner([](frmTCPIP &) { return false; });
    telnet.ConnectHost();
    QVERIFY(telnet.isConnected());

    host.received.clear();
    QTest::keyClick(&telnet, Qt::Key_Return);
    QTest::keyClick(&telnet, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&telnet, Qt::Key_Up);
    QTest::keyClick(&telnet, Qt::Key_Tab);
    // Built by hand to carry the text 0xFF with Key_ydiaeresis; the window has heard no telnet
    // yet, so it sends the byte as Latin-1, doubled like an IAC.
    QKeyEvent ydiaeresis(QEvent::KeyPress, Qt::Key_ydiaeresis, Qt::NoModifier,
                         QString(QChar(0xFF)));
    QApplication::sendEvent(&telnet, &ydiaeresis); // no telnet heard yet: Latin-1, IAC doubled
    QTest::keyClick(&telnet, Qt::Key_A);
    // Expected in order: Enter as CR LF, Ctrl+C as 0x03, Up as ESC [ A, Tab, the doubled 0xFF and
    // "a".
    QTRY_COMPARE(host.received, QByteArray("\r\n\x03\x1b[A\t\xff\xff"
                                           "a"));

    // Backspace erases on the host (DEL); Ctrl+H stays BS. Cursor keys follow the host's
    // application mode and go back to normal when it ends.
    host.received.clear();
    QTest::keyClick(&telnet, Qt::Key_Backspace);
    QTest::keyClick(&telnet, Qt::Key_H, Qt::ControlModifier);
    // Each mode change is waited for on the screen before the next key, so the keys meet the mode
    // the host set.
    host.say("\x1b[?1h");
    QTRY_VERIFY(telnet.screenView()->screen().cursorKeysApplication());
    QTest::keyClick(&telnet, Qt::Key_Up);
    QTest::keyClick(&telnet, Qt::Key_Left);
    host.say("\x1b[?1l");
    QTRY_VERIFY(!telnet.screenView()->screen().cursorKeysApplication());
    QTest::keyClick(&telnet, Qt::Key_Down);
    // DEL, BS, ESC O A, ESC O D, then normal-mode ESC [ B once the mode has ended.
    QTRY_COMPARE(host.received, QByteArray("\x7f\x08\x1bOA\x1bOD\x1b[B"));
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
    // The override starts ignored, so only the window accepting it keeps Ctrl+V from any shortcut.
    shortcut.ignore();
    QApplication::sendEvent(&telnet, &shortcut);
    QVERIFY(shortcut.isAccepted()); // Ctrl+V goes to the host, not to a menu

    host.received.clear();
    // Text with a DO 31 command in the middle and a doubled IAC at the end: the command is removed
    // from the text and the doubled IAC shows as one 0xFF.
    host.say(QByteArray("hel") + "\xff\xfd\x1f" + "lo \xff\xff");
    QTRY_VERIFY(screenText(telnet).startsWith(QLatin1String("hello \xff")));
    // The window's size reply, 80 by 25 as in the negotiation test; the explicit length 9 is
    // needed because the literal holds NUL bytes that would otherwise end it.
    QTRY_COMPARE(host.received, QByteArray("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9));
    // Now a telnet host that took no 8-bit data: the character is left out.
    host.received.clear();
    // The host has now spoken telnet without agreeing to binary, so 0xFF is dropped and only "a"
    // arrives.
    QApplication::sendEvent(&telnet, &ydiaeresis);
    QTest::keyClick(&telnet, Qt::Key_A);
    QTRY_COMPARE(host.received, QByteArray("a"));

    // The host's last words show before the window reports the close.
    host.say("\r\nbye");
    // Data sent just before the disconnect still reaches the screen.
    host.peer->disconnectFromHost();
    QTRY_COMPARE(telnet.statusPanel(1), QStringLiteral("Closed"));
    QCOMPARE(telnet.statusPanel(4), QStringLiteral("Connection Reset"));
    QVERIFY(screenText(telnet).contains(QLatin1String("bye")));
    QVERIFY(!telnet.isConnected());
    QVERIFY(!telnet.isConnectIssued());
}

void TelnetWindowTest::settingsDialog_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error"); // empty: accepted
    // Surrounding spaces are trimmed, and 0 and 65535 are the ends of the accepted range.
    for (const char *port : {" 23 ", "65535", "0"})
        QTest::newRow(port) << QString(port) << QString();
    // Numbers outside 0..65535 give Overflow; non-numbers and empty text give Type mismatch.
    QTest::newRow("70000") << "70000" << QStringLiteral("Overflow");
    QTest::newRow("-1") << "-1" << QStringLiteral("Overflow");
    QTest::newRow("abc") << "abc" << QStringLiteral("Type mismatch");
    QTest::newRow("empty") << "" << QStringLiteral("Type mismatch");
}

void TelnetWindowTest::settingsDialog()
{
    QFETCH(QString, port);
    QFETCH(QString, error);
    const bool accepted = error.isEmpty();
    ScriptedPrompter prompter;
    frmTelnet telnet(nullptr);
    // The dialog starts from the window's port, as the next lines check.
    telnet.Port = 21;
    frmTCPIP dialog(&telnet, &telnet);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connect To:"));
    QCOMPARE(dialog.txtPort->text(), QStringLiteral("21"));
    dialog.txtRemoteAddress->setText(QStringLiteral("10.0.0.1"));
    dialog.txtPort->setText(port);
    // cmdOK_Click returns true only when the entries are stored.
    QCOMPARE(dialog.cmdOK_Click(), accepted);
    if (accepted) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(telnet.Host, QStringLiteral("10.0.0.1"));
        QCOMPARE(telnet.Port, quint16(port.trimmed().toUInt()));
        // Accepting sets the socket's remote host and port without connecting it.
        QCOMPARE(telnet.WinsockClient()->remoteHost(), QStringLiteral("10.0.0.1"));
        QCOMPARE(telnet.WinsockClient()->remotePort(), telnet.Port);
        QCOMPARE(telnet.WinsockClient()->state(), int(SocketControl::Closed));
        QVERIFY(prompter.calls().isEmpty());
    } else {
        // On refusal nothing is stored, and one ERROR message shows the row's error text.
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // still open: never accepted
        QCOMPARE(telnet.Port, quint16(21));
        QVERIFY(telnet.Host.isEmpty());
        QCOMPARE(prompter.calls().size(), 1);
        QCOMPARE(prompter.calls().first().prompt, error);
        QCOMPARE(prompter.calls().first().title, QStringLiteral("ERROR"));
        QCOMPARE(prompter.calls().first().icon, 103);
        QCOMPARE(prompter.calls().first().buttonSet, 4);
    }
}

void TelnetWindowTest::traceTickPersists()
{
    frmTelnet telnet(nullptr);
    {
        frmTCPIP dialog(&telnet, &telnet);
        QVERIFY(!dialog.Check1->isChecked());
        QCOMPARE(dialog.Check1->text(), QStringLiteral("&Unable Trace"));
        // The tick is stored in TraceOn as soon as it is clicked, so the Cancel after it does not
        // undo it and the next dialog opens ticked.
        dialog.Check1->click();
        QVERIFY(telnet.TraceOn);
        dialog.cmdCancel_Click();
    }
    frmTCPIP again(&telnet, &telnet);
    QVERIFY(again.Check1->isChecked());
}

void TelnetWindowTest::settingsWhileConnectedClose()
{
    ScriptedHost host;
    answerDialog(QStringLiteral("127.0.0.1"), host.port());
    frmTelnet telnet(nullptr);
    telnet.ConnectHost();
    QTRY_VERIFY(telnet.isConnected());
    // Also waits for the host side, so its state can be checked after the close.
    QTRY_VERIFY(host.peer);

    answerDialog(QStringLiteral("127.0.0.1"), QStringLiteral("23"));
    // OK in the dialog while connected closes the connection before ShowConfig returns and stores
    // the new port.
    telnet.ShowConfig();
    QCOMPARE(telnet.statusPanel(1), QStringLiteral("Closed"));
    QCOMPARE(telnet.statusPanel(4), QStringLiteral("Connection Reset"));
    QVERIFY(!telnet.isConnected());
    QVERIFY(!telnet.isConnectIssued());
    QCOMPARE(telnet.Port, quint16(23));
    // The host's socket sees the close.
    QTRY_COMPARE(host.peer->state(), QAbstractSocket::UnconnectedState);
    // Keys now go nowhere and nothing breaks.
    QTest::keyClick(&telnet, Qt::Key_A);
}

void TelnetWindowTest::closeDuringTheDialogWaitsForIt()
{
    // The window is asked to close from a timer while its settings dialog runs in a nested
    // loop: it must outlive the dialog, then close.
    FrmMain main;
    main.show();
    FrmMain::setToolWindowFactory(QStringLiteral("Telnet"),
                                  [](FrmMain *m) -> QWidget * { return new frmTelnet(m); });
    main.TBTool_ButtonClick(QStringLiteral("Telnet"));
    QPointer<frmTelnet> telnet =
        qobject_cast<frmTelnet *>(main.toolWindow(QStringLiteral("Telnet")));
    QVERIFY(telnet);
    bool aliveAfterLoop = false;
    bool dialogEnded = false;
    // Runs inside ConnectHost: it queues a close of the MDI frame, then spins a nested loop for 50
    // ms while the dialog is open.
    frmTelnet::setDialogRunner([&](frmTCPIP &dialog) {
        // With the frame as context, the timer is dropped if the frame is destroyed first.
        QTimer::singleShot(0, telnet->parentWidget(), [&] { telnet->parentWidget()->close(); });
        QEventLoop loop;
        connect(&dialog, &QDialog::finished, &loop, [&] { dialogEnded = true; });
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        // Checked after the loop: the window must still exist and be shown although its frame was
        // asked to close.
        aliveAfterLoop = !telnet.isNull() && telnet->isVisible();
        return true;
    });
    telnet->ConnectHost();
    QVERIFY(aliveAfterLoop);
    QVERIFY(dialogEnded); // the close ended the dialog
    // Although the runner returned true, no connect is issued once the window is closing, and the
    // window is deleted later.
    QVERIFY(!telnet->isConnectIssued());
    QTRY_VERIFY(telnet.isNull());
}

void TelnetWindowTest::realServer()
{
    TelnetdPeer peer;
    if (!peer.start())
        QSKIP(qPrintable(peer.failure()));
    answerDialog(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    frmTelnet telnet(nullptr);
    telnet.show();
    telnet.ConnectHost();
    QTRY_VERIFY_WITH_TIMEOUT(screenText(telnet).contains(QLatin1String("login:")), 10000);
    // The window agreed to send its window size to this server.
    QVERIFY(telnet.negotiation().localEnabled(TelnetNegotiation::OptNaws));
    QTest::keyClicks(&telnet, QStringLiteral("nobody"));
    QTest::keyClick(&telnet, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(screenText(telnet).contains(QLatin1String("Password")), 10000);
    // The name follows the prompt because the server echoes it.
    QVERIFY(screenText(telnet).contains(QLatin1String("login: nobody")));
    telnet.toolbarButton(QStringLiteral("Stop"))->trigger();
    QCOMPARE(telnet.statusPanel(1), QStringLiteral("Closed"));
    QVERIFY(!telnet.isConnected());
}

void TelnetWindowTest::realShell()
{
    // A shell straight away: what the host learnt of the terminal shows in its answers.
    TelnetdPeer peer;
    // Options for the peer's telnetd; if it cannot start, the test is skipped.
    if (!peer.start(QStringLiteral("-h -E /bin/sh")))
        QSKIP(qPrintable(peer.failure()));

    // A plain TCP service never speaks telnet: typed text reaches it in the locale's encoding,
    // whatever telnet host the window spoke to before. Enter stays CR LF.
    ScriptedHost raw;
    // Connects the window to the raw host, types "a", "ü" and Enter, and expects the offer, the
    // BINARY requests when the window is UTF-8, the given encoding of the text, and CR LF.
    const auto typeAtRaw = [&raw](frmTelnet &window, const QByteArray &expected) {
        // Cleared so the wait below sees the new connection, not an earlier one.
        raw.peer = nullptr;
        raw.received.clear();
        answerDialog(QStringLiteral("127.0.0.1"), raw.port());
        window.ConnectHost();
        QTRY_VERIFY(raw.peer && window.isConnected());
        QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_A, QStringLiteral("a"), {});
        QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_Udiaeresis, QStringLiteral("\u00fc"),
                            {});
        QTest::keyClick(&window, Qt::Key_Return);
        // The explicit length 6 is needed because the literal holds NUL bytes.
        const QByteArray binary = window.utf8() ? QByteArray("\xff\xfb\0\xff\xfd\0", 6) : "";
        QTRY_COMPARE(raw.received, offer + binary + expected + "\r\n");
    };
    {
        // A window reads the locale when constructed; restoring C at once keeps every later window
        // 8-bit.
        setlocale(LC_CTYPE, "C.UTF-8");
        frmTelnet utf8Window(nullptr);
        setlocale(LC_CTYPE, "C");
        QVERIFY(utf8Window.utf8());
        // In a UTF-8 window "ü" goes out as the two bytes C3 BC.
        typeAtRaw(utf8Window, "a\xc3\xbc");
    }

    answerDialog(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
    frmTelnet telnet(nullptr);
    telnet.show();
    telnet.ConnectHost();
    QTRY_VERIFY_WITH_TIMEOUT(telnet.isConnected(), 10000);
    // The shell's prompt: telnetd starts it once the terminal is negotiated.
    QTRY_VERIFY_WITH_TIMEOUT(screenText(telnet).contains(QLatin1Char('#')), 10000);
    // Asks the shell for $TERM, a raw 0xFF byte through printf's octal escape, and the terminal
    // size the host was told.
    QTest::keyClicks(&telnet, QStringLiteral("echo T=$TERM; printf 'Y\\377Z\\n'; stty size"));
    QTest::keyClick(&telnet, Qt::Key_Return);
    // stty size prints rows, then columns, so "25 80" means the window's 80 by 25 reached the
    // shell.
    QTRY_VERIFY_WITH_TIMEOUT(screenText(telnet).contains(QLatin1String("25 80")), 10000);
    const QString text = screenText(telnet);
    QVERIFY2(text.contains(QLatin1String("T=vt100"), Qt::CaseInsensitive), qPrintable(text));
    // The 0xFF byte from printf shows on the Latin-1 screen as ÿ.
    QVERIFY2(text.contains(QStringLiteral("Y\u00ffZ")), qPrintable(text));
    // A telnet host with no 8-bit data agreed in this locale: umlauts and the euro sign are
    // left out, not stripped.
    for (QChar c : QString::fromUtf8("echo \"A$((1+1))[m\u00fcll\u20ac\u00e4r]\""))
        QTest::sendKeyEvent(QTest::Click, &telnet, Qt::Key_unknown, QString(c), {});
    QTest::keyClick(&telnet, Qt::Key_Return);
    // The leading newline matches the output line, not the echoed command that still holds
    // $((1+1)); the shell turns that into 2, and the three non-ASCII characters are missing.
    QTRY_VERIFY2_WITH_TIMEOUT(screenText(telnet).contains(QLatin1String("\nA2[mllr]")),
                              qPrintable(screenText(telnet)), 10000);

    // The pager and the editor scroll back a line at a time by reverse index at the top of
    // the screen or of a region, and the editor forward inside a region that spares its last
    // row: each time the rows above it show consecutive lines. ^F is Ctrl+F, @ the file.
    QTemporaryDir dir;
    const Telnet &screen = telnet.screenView()->screen();
    // Compares the first Rows - 1 rows with consecutive "line N" text; the last row is not
    // compared.
    const auto shows = [&screen](int first) {
        for (int row = 0; row < Telnet::Rows - 1; ++row)
            if (QByteArray::fromStdString(screen.ScreenText(row)).trimmed() !=
                "line " + QByteArray::number(first + row))
                return false;
        return true;
    };
    // Each step gives keys to type and the line number expected on the top row afterwards, or 0
    // for the shell prompt back: Space pages from 1 to 25, three k go back to 22, and in vi Ctrl+F
    // moves to 23, two Ctrl+Y to 21, three Ctrl+E to 24.
    const std::pair<const char *, int> steps[] = {{"seq -f 'line %g' 300 >@; less @\n", 1},
                                                  {" ", 25},
                                                  {"kkk", 22},
                                                  {"q", 0},
                                                  {"vi -u NONE -i NONE @\n", 1},
                                                  {"^F", 23},
                                                  {"^Y^Y", 21},
                                                  {"^E^E^E", 24},
                                                  {":q\n", 0}};
    for (const auto &[typed, first] : steps) {
        // Each @ becomes the file in the temporary folder.
        const QString keys = QString::fromLatin1(typed).replace('@', dir.filePath("lines"));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // A caret makes the next character a Ctrl key; an uppercase letter's Unicode value
            // equals its Qt::Key code, so "^F" is Ctrl+F.
            if (keys[i] == '^')
                QTest::keyClick(&telnet, Qt::Key(keys[++i].unicode()), Qt::ControlModifier);
            else if (keys[i] == '\n')
                QTest::keyClick(&telnet, Qt::Key_Return);
            else
                QTest::keyClick(&telnet, keys[i].toLatin1());
        }
        // When first is 0 the program has quit, and the cursor row must start with the shell's
        // '#'.
        QTRY_VERIFY2_WITH_TIMEOUT(first > 0 ? shows(first)
                                            : screen.ScreenText(screen.CursorRow())[0] == '#',
                                  qPrintable(keys + screenText(telnet)), 10000);
    }

    // A port the settings refuse changes nothing, and the session goes on.
    ScriptedPrompter prompter;
    // Port "abc" is refused: one message appears, the connection and stored Host stay, and the
    // shell still answers.
    answerDialog(QStringLiteral("10.0.0.1"), QStringLiteral("abc"));
    telnet.ShowConfig();
    QCOMPARE(prompter.calls().size(), 1);
    QVERIFY(telnet.isConnected());
    QCOMPARE(telnet.Host, QStringLiteral("127.0.0.1"));
    QTest::keyClicks(&telnet, QStringLiteral("echo still $((6 * 7))"));
    QTest::keyClick(&telnet, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(screenText(telnet).contains(QLatin1String("still 42")), 10000);

    // Stop, then the same 8-bit window on a plain TCP service: "ü" goes out as the single Latin-1
    // byte FC with no BINARY requests, so the telnet state of the earlier session does not carry
    // over.
    telnet.toolbarButton(QStringLiteral("Stop"))->trigger();
    typeAtRaw(telnet, "a\xfc");
    // Exit after typeAtRaw leaves the window unconnected.
    telnet.toolbarButton(QStringLiteral("Exit"))->trigger();
    QVERIFY(!telnet.isConnected());
}

QTEST_MAIN(TelnetWindowTest)
#include "telnet_window_test.moc"
