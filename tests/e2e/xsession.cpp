/*
 * Runs a private X server for end-to-end tests and drives it with synthetic input the way a user
 * would. XSession::start spawns Xvfb, reads back the display number it chose, points DISPLAY at it
 * and optionally starts openbox, polling until openbox has announced itself. XInput must therefore
 * be built after start, since it opens its own connection through DISPLAY. Every press or click
 * goes through deliver, which watches the InputArrivals filter on this process's QApplication and
 * resends up to three times when no input arrived. The window queries (titles, menus, tray,
 * geometry, shape) read window manager properties and, where a window can vanish mid-query,
 * swallow X errors between two XSyncs.
 */
#include "xsession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Counts the input the program in this process has taken, to tell input it never got (its
// window not mapped yet, the focus not handed to it) from input it is still working on.
class InputArrivals : public QObject
{
public:
    // Nothing to count without widgets: the program then runs in a process of its own.
    static InputArrivals *instance()
    {
        // QPointer turns null when the application deletes its child filter, so a later
        // application object gets a new one instead of a dangling pointer.
        static QPointer<InputArrivals> arrivals;
        // Fails for QCoreApplication and QGuiApplication alike, so only a widget application
        // counts input; otherwise deliver sends once and never waits.
        if (!arrivals && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            arrivals = new InputArrivals;
            arrivals->setParent(QCoreApplication::instance());
            // A filter on the application object sees events for every object in it before they
            // are delivered.
            QCoreApplication::instance()->installEventFilter(arrivals);
        }
        return arrivals;
    }
    quint64 count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Close: // a key the window manager takes, as Alt+F4
            // Only spontaneous events come from the window system; events the program posts to
            // itself do not count as arrived input.
            m_count += event->spontaneous() ? 1 : 0;
            break;
        default:
            break;
        }
        // Returning false lets every event continue to its receiver; the filter only counts.
        return false;
    }

private:
    quint64 m_count = 0;
};

// How long input may take to reach the program on a busy machine before it counts as lost.
constexpr int ArrivalMs = 5000;

} // namespace

// After the arrivals: the X headers name their events as macros.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace {

// Runs a program in a child that dies with this process, its output discarded; keepFd stays
// open in the child.
pid_t spawn(const QStringList &arguments, int keepFd = -1)
{
    // argv points into these arrays, so they must stay alive until execvp has run.
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The parent gets the child's id, or -1 when fork fails, which start catches through its
    // m_server <= 0 check.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child receives SIGTERM if this process dies, so no server or window manager outlives a
    // crashed test.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Descriptors 3 to 1023 inherited from the test are closed, except keepFd, which Xvfb needs to
    // report its display number.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit leaves the handlers and buffers copied from the parent
    // untouched.
    _exit(127);
}

// A window listed a moment ago may be gone by the time it is asked about: not an error here.
int ignoreXErrors(Display *, XErrorEvent *)
{
    // Returning instead of using Xlib's default handler, which ends the process on any error, lets
    // the caller see a plain failure.
    return 0;
}

void terminate(pid_t &pid)
{
    // Zero or a negative id would make kill signal a whole process group or every process, so
    // unset and already reaped children are skipped.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Allows about 2 s (100 polls of 20 ms) for a clean exit before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        QThread::msleep(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Setting -1 makes a second stop, such as the destructor's after an explicit stop, do nothing.
    pid = -1;
}

} // namespace

XSession::~XSession()
{
    // Children are ended even when a test forgets stop; terminate makes repeated calls harmless.
    stop();
}

bool XSession::start(bool withWindowManager)
{
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    // The server picks a free display number itself and writes it to the pipe when ready.
    const QString screen = qEnvironmentVariable("MARLUX_E2E_SCREEN", QStringLiteral("1600x1000"));
    // The screen size comes from an environment variable with a default, and "x24" adds the depth,
    // giving for example "1600x1000x24".
    m_server =
        spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(fds[1]),
               QStringLiteral("-screen"), QStringLiteral("0"), screen + QStringLiteral("x24"),
               QStringLiteral("-nolisten"), QStringLiteral("tcp")},
              fds[1]);
    // With the parent's write end closed, read sees end of file if Xvfb dies, rather than waiting
    // out the poll.
    close(fds[1]);
    QByteArray number;
    pollfd ready{fds[0], POLLIN, 0};
    // One byte at a time up to the newline, each waiting up to 20 s; Xvfb writing "1\n" gives the
    // display ":1".
    while (!number.endsWith('\n') && poll(&ready, 1, 20000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1)
            break;
        number.append(c);
    }
    close(fds[0]);
    // Covers a failed fork as well as a timeout or end of file before any digit.
    if (m_server <= 0 || number.trimmed().isEmpty()) {
        m_error = QStringLiteral("Xvfb did not start");
        stop();
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    // The QApplication created later and XInput's XOpenDisplay(nullptr) both find the server
    // through DISPLAY.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    if (!withWindowManager)
        return true;
    m_windowManager = spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")});
    // openbox has to be ready before tests run, or the first windows would be mapped without being
    // managed and focused.
    if (!waitForWindowManager(20000)) {
        m_error = QStringLiteral("openbox did not start on ") + m_display;
        stop();
        return false;
    }
    return true;
}

bool XSession::waitForWindowManager(int timeoutMs)
{
    Display *display = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!display)
        return false;
    // A window manager following EWMH sets this root property to one window once it runs, so a
    // single item means ready.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    QElapsedTimer clock;
    clock.start();
    bool found = false;
    while (!found && clock.elapsed() < timeoutMs) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) == Success &&
            items == 1)
            found = true;
        if (data)
            XFree(data);
        // Polls every 50 ms; the property buffer is freed on each pass.
        if (!found)
            QThread::msleep(50);
    }
    XCloseDisplay(display);
    return found;
}

void XSession::stop()
{
    // The window manager goes first, while the server it is connected to is still up.
    terminate(m_windowManager);
    terminate(m_server);
}

XInput::XInput()
{
    m_display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without the XTest extension the connection is dropped, and isOpen reports false; the other
    // methods expect an open display.
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XInput::~XInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XInput::flush()
{
    // XSync waits until the server has handled every request, so the fake events are queued before
    // any wait starts.
    XSync(m_display, False);
}

void XInput::moveTo(const QPoint &global)
{
    // Screen -1 moves the pointer on the current screen.
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
    flush();
}

void XInput::deliver(const std::function<void()> &send, const std::function<void()> &undo)
{
    InputArrivals *arrivals = InputArrivals::instance();
    // For example: attempt 1 records the count, sends and waits up to 5 s; with nothing arrived,
    // undo runs and attempt 2 sends again; after attempt 3 it returns whatever happened.
    for (int attempt = 1;; ++attempt) {
        const quint64 before = arrivals ? arrivals->count() : 0;
        send();
        // Any new spontaneous input counts as arrival, so a button press alone already stops the
        // resending.
        if (!arrivals || attempt == 3 ||
            QTest::qWaitFor([&] { return arrivals->count() > before; }, ArrivalMs))
            return;
        // The program never got it: again, as a user does when a click or key does nothing.
        qWarning("input not taken by the program, sent again");
        if (undo)
            undo();
    }
}

// Each try waits at most 5 s or what is left: with 12000 ms the waits are about 5000, 5000 and
// 2000.
bool XInput::keyUntil(const QString &name, const QStringList &modifiers,
                      const std::function<bool()> &answered, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        key(name, modifiers);
        if (QTest::qWaitFor(answered, std::min<qint64>(ArrivalMs, timeoutMs - clock.elapsed())))
            return true;
    }
    // A last check catches an answer that came just as time ran out.
    return answered();
}

void XInput::clickAt(const QPoint &global, int button)
{
    deliver([&] {
        moveTo(global);
        QTest::qWait(30);
        // The 30 ms gaps keep move, press and release in the order a real mouse gives them.
        XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
        QTest::qWait(30);
        XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
        flush();
    });
    // A person's clicks are apart in time; clicks in one burst would also read as double ones.
    QTest::qWait(150);
}

void XInput::drag(const QPoint &from, const QPoint &to, int button)
{
    // The whole drag is resent when nothing arrived; the release is inside send, so no undo is
    // needed.
    deliver([&] {
        moveTo(from);
        QTest::qWait(50);
        XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
        flush();
        constexpr int Steps = 8;
        for (int step = 1; step <= Steps; ++step) {
            QTest::qWait(30);
            // QPoint division rounds; from (0,0) to (100,0) step 1 gives (13,0), and step 8 lands
            // exactly on to.
            moveTo(from + (to - from) * step / Steps);
        }
        QTest::qWait(50);
        XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
        flush();
    });
    QTest::qWait(150);
}

void XInput::dragBy(const QPoint &from, const QPoint &by, const std::function<void()> &held,
                    int button)
{
    const auto release = [&] {
        XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
        flush();
    };
    // Only the press goes through deliver; release is the undo that lifts a press the program
    // never took before pressing again.
    deliver(
        [&] {
            moveTo(from);
            QTest::qWait(50);
            XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
            flush();
        },
        release);
    constexpr int Steps = 16;
    for (int step = 1; step <= Steps; ++step) {
        QTest::qWait(30);
        // The difference of rounded running totals telescopes, so the steps sum exactly to by: for
        // by (10,0), steps give 1,0,1,1,1,...
        const QPoint next = by * step / Steps - by * (step - 1) / Steps;
        XTestFakeRelativeMotionEvent(m_display, next.x(), next.y(), CurrentTime);
        flush();
    }
    QTest::qWait(50);
    if (held)
        held();
    release();
    QTest::qWait(150);
}

void XInput::click(const QWidget *widget, QPoint local, int button)
{
    // (-1,-1) means the centre, so that exact point of a widget cannot be clicked.
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    clickAt(widget->mapToGlobal(local), button);
}

void XInput::keySym(unsigned long sym, const QStringList &modifiers)
{
    // Resent by deliver as a whole, modifiers included, because every key is released inside send.
    deliver([&] { sendKeySym(sym, modifiers); });
}

void XInput::sendKeySym(unsigned long sym, const QStringList &modifiers)
{
    fakeKeySym(sym, modifiers);
    flush();
    QTest::qWait(20);
}

void XInput::fakeKeySym(unsigned long sym, const QStringList &modifiers)
{
    QList<KeyCode> held;
    for (const QString &modifier : modifiers) {
        const KeyCode code =
            XKeysymToKeycode(m_display, XStringToKeysym(modifier.toLatin1().constData()));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        // Prepending makes the release loop lift modifiers in reverse order of pressing.
        held.prepend(code);
    }
    const KeyCode code = XKeysymToKeycode(m_display, sym);
    // A symbol on the key's second level needs Shift.
    const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym &&
                       XkbKeycodeToKeysym(m_display, code, 0, 1) == sym;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, False, CurrentTime);
}

void XInput::key(const QString &name, const QStringList &modifiers)
{
    keySym(XStringToKeysym(name.toLatin1().constData()), modifiers);
}

void XInput::type(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\n') {
            keySym(XK_Return, {});
            continue;
        }
        // Printable Latin-1 symbols are their own codes, the rest Unicode's plus 0x1000000.
        const unsigned long sym = c < 0x100 ? c : 0x1000000 | c;
        // A keycode of 0 means no key produces the symbol, so it has to be lent to a spare key.
        if (XKeysymToKeycode(m_display, sym) != 0)
            keySym(sym, {});
        else
            typeUnmapped(sym);
    }
}

void XInput::typeAhead(const QString &text)
{
    // No deliver and no per-key pause: all presses are queued, then sent with one flush.
    for (const char32_t c : text.toUcs4())
        fakeKeySym(c < 0x100 ? c : 0x1000000 | c, {});
    flush();
}

void XInput::typeUnmapped(unsigned long sym)
{
    // A key the keymap leaves empty is lent the symbol for one press, as a user's own
    // keyboard layout would have it; the program hears of the change before the press.
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(m_display, &first, &last);
    KeySym *map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perCode);
    KeyCode spare = 0;
    // Searches down from the highest keycode for a key with no symbol at any level; with none
    // found the character is skipped.
    for (int code = last; code >= first && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (empty)
            spare = KeyCode(code);
    }
    XFree(map);
    if (spare == 0)
        return;
    // The symbol fills both levels, so the press types it whether or not Shift is held.
    KeySym lent[2] = {KeySym(sym), KeySym(sym)};
    XChangeKeyboardMapping(m_display, spare, 2, lent, 1);
    flush();
    // The 200 ms lets the program read the mapping change before the press it affects.
    QTest::qWait(200);
    deliver([&] {
        XTestFakeKeyEvent(m_display, spare, True, CurrentTime);
        XTestFakeKeyEvent(m_display, spare, False, CurrentTime);
        flush();
    });
    QTest::qWait(200);
    KeySym none[2] = {NoSymbol, NoSymbol};
    // The key is emptied again, so later lookups see the keymap as it was.
    XChangeKeyboardMapping(m_display, spare, 2, none, 1);
    flush();
    QTest::qWait(100);
}

QString XInput::title(unsigned long window)
{
    const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long length = 0, after = 0;
    unsigned char *text = nullptr;
    QString title;
    // Earlier errors go to the previous handler here; the second XSync makes errors from the
    // lookup below arrive while ignoreXErrors is installed.
    XSync(m_display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    // Up to 1024 32-bit units, so titles over 4096 bytes are cut; a gone window or missing name
    // gives an empty title.
    if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format, &length,
                           &after, &text) == Success &&
        text)
        title = QString::fromUtf8(reinterpret_cast<const char *>(text), int(length));
    if (text)
        XFree(text);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return title;
}

QStringList XInput::windowTitles()
{
    QStringList titles;
    for (const unsigned long window : property(DefaultRootWindow(m_display), "_NET_CLIENT_LIST"))
        titles.append(title(window));
    return titles;
}

QString XInput::activeWindowTitle()
{
    const QList<unsigned long> active =
        property(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW");
    // EWMH uses window 0 in this property for no active window.
    return active.isEmpty() || active.first() == 0 ? QString() : title(active.first());
}

bool XInput::menuOpen()
{
    const Atom dropDown = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
    const Atom popup = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    bool open = false;
    XSync(m_display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    // Windows can vanish between the tree listing and each lookup, which is why errors are ignored
    // here.
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        // Stops at the first viewable window typed as a drop-down or popup menu.
        for (unsigned int i = 0; i < count && !open; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            for (const unsigned long type : property(children[i], "_NET_WM_WINDOW_TYPE"))
                open = open || type == dropDown || type == popup;
        }
    }
    if (children)
        XFree(children);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return open;
}

unsigned long XInput::trayOwner()
{
    // The selection is named by screen number, for example "_NET_SYSTEM_TRAY_S0"; no owner gives
    // 0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
    return XGetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False));
}

QRect XInput::dockedGeometry(unsigned long window)
{
    XSync(m_display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    QRect geometry;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XWindowAttributes attributes{};
    // parent != root means the window has been reparented into another window, as a tray host does
    // with an icon.
    if (XQueryTree(m_display, window, &root, &parent, &children, &count) && parent != root &&
        XGetWindowAttributes(m_display, window, &attributes) &&
        attributes.map_state == IsViewable) {
        int x = 0, y = 0;
        Window child = 0;
        // Translating the origin to root coordinates gives the on-screen position; the size comes
        // from the attributes.
        if (XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child))
            geometry = QRect(x, y, attributes.width, attributes.height);
    }
    if (children)
        XFree(children);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return geometry;
}

QList<unsigned long> XInput::property(unsigned long window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Reads up to 1024 items of any type.
    XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    const auto *items = reinterpret_cast<const unsigned long *>(data);
    // Xlib hands 32-bit items back as longs; other formats, or a missing property, give an empty
    // list.
    const QList<unsigned long> values(items, format == 32 ? items + count : items);
    XFree(data);
    return values;
}

void XInput::iconify(unsigned long window)
{
    // XIconifyWindow asks the window manager through a message to the root window instead of
    // unmapping the window itself.
    XIconifyWindow(m_display, window, DefaultScreen(m_display));
    flush();
}

QRegion XInput::shape(unsigned long window)
{
    int count = 0, ordering = 0;
    // ShapeBounding is the outline the server draws; its rectangles are in window coordinates.
    XRectangle *parts = XShapeGetRectangles(m_display, window, ShapeBounding, &count, &ordering);
    QRegion shown;
    for (int i = 0; i < count; ++i)
        shown += QRect(parts[i].x, parts[i].y, parts[i].width, parts[i].height);
    XFree(parts);
    return shown;
}
