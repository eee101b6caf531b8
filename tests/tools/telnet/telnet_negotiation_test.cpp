/*
 * Checks TelnetNegotiation, which splits received bytes into replies handed to its send handler
 * and plain data handed to its data handler. Machine builds one just past its connection offer,
 * with handlers that record into an Outcome. checkEveryCut feeds each table stream whole, split at
 * each byte and byte by byte, so state carried between receive() calls is exercised. Other tests
 * cover the BINARY exchange, reset on a new connection, IAC escaping, TelnetKeyBytes' key-to-byte
 * mapping, and a session with a real telnetd through SocketControl and the Telnet screen.
 */
#include "TelnetdPeer.h"
#include "platform/net/SocketControl.h"
#include "tools/telnet/Telnet.h"
#include "tools/telnet/TelnetKeys.h"
#include "tools/telnet/TelnetNegotiation.h"

#include <QtTest>

using N = TelnetNegotiation;
using Bytes = QList<QByteArray>;

namespace {

// Each int is truncated to a char, so protocol bytes such as 255 can be written as numbers.
QByteArray b(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int v : bytes)
        out.append(char(v));
    return out;
}

// The terminal-type reply naming VT100 that every SEND request from the host must produce.
QByteArray terminalTypeIs()
{
    return b({N::IAC, N::SB, 24, 0}) + "VT100" + b({N::IAC, N::SE});
}

// writes keeps one entry per send handler call, so tests check how replies are grouped as well as
// their bytes; data is simply concatenated.
struct Outcome
{
    Bytes writes;
    QByteArray data;
};

// A machine just after connecting (offer sent), fed `setup` whose answers are dropped.
struct Machine
{
    N n;
    Outcome out;
    // The handlers capture this, so a Machine that was copied or moved would still write into the
    // original's Outcome.
    explicit Machine(const QByteArray &setup = {}, bool binary = false)
    {
        n.setBinary(binary);
        n.setSendHandler([this](const QByteArray &bytes) { out.writes.append(bytes); });
        n.setDataHandler([this](const char *d, qsizetype s) { out.data.append(d, s); });
        n.connectionOpened();
        n.receive(setup);
        // Drops the offer and the setup's replies, so a test sees only what its own stream causes.
        out = {};
    }
};

// Feeds the stream whole, cut in two at every byte, and byte by byte: every way must give
// the same answers and the same data.
void checkEveryCut(const QByteArray &setup, const QByteArray &stream, const Bytes &writes,
                   const QByteArray &data)
{
    // Cuts run from 0 to size inclusive, so an empty first or last chunk is tried too: a 3-byte
    // stream builds four machines here plus one for the byte-by-byte feed.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        Machine m(setup);
        m.n.receive(stream.left(cut));
        m.n.receive(stream.mid(cut));
        QCOMPARE(m.out.writes, writes);
        QCOMPARE(m.out.data, data);
    }
    Machine m(setup);
    // Uses the pointer-and-length overload of receive, one byte per call.
    for (char c : stream)
        m.n.receive(&c, 1);
    QCOMPARE(m.out.writes, writes);
    QCOMPARE(m.out.data, data);
}

} // namespace

class TelnetNegotiationTest : public QObject
{
    Q_OBJECT

private slots:
    void offerIsOneWrite();
    void utf8Terminal();
    void streams_data();
    void streams();
    void newConnectionForgetsHalfReadCommand();
    void escapesOutgoingIac();
    void keys_data();
    void keys();
    void realServer();
};

void TelnetNegotiationTest::offerIsOneWrite()
{
    N n;
    Bytes writes;
    n.setSendHandler([&](const QByteArray &bytes) { writes.append(bytes); });
    n.connectionOpened();
    // A one-element list, so an offer split over several send calls fails here.
    QCOMPARE(writes,
             Bytes{b({255, 253, 1, 255, 253, 3, 255, 251, 31, 255, 251, 24, 255, 251, 32})});
}

void TelnetNegotiationTest::utf8Terminal()
{
    const int IAC = N::IAC, DO = N::DO, DONT = N::DONT, WILL = N::WILL, WONT = N::WONT;
    // BINARY is asked for both ways in the offer's write; the host's agreement needs no
    // answer, its end one each way.
    Machine m({}, true);
    // A second connectionOpened resends the offer, captured now because the constructor already
    // cleared out; with binary set it ends in requests for option 0 both ways.
    m.n.connectionOpened();
    QVERIFY(m.out.writes.last().endsWith(b({IAC, WILL, 0, IAC, DO, 0})));
    m.out = {};
    // A doubled IAC is data a plain TCP service may send too: only a command shows telnet.
    m.n.receive(b({'a', IAC, IAC}));
    QVERIFY(!m.n.hostSpeaksTelnet());
    // The host's DO and WILL answer our requests and need no reply, and the repeated DO changes
    // nothing, so the writes stay empty.
    m.n.receive(b({IAC, DO, 0, IAC, WILL, 0, IAC, DO, 0}));
    QVERIFY(m.n.hostSpeaksTelnet());
    QCOMPARE(m.out.writes, Bytes{});
    QVERIFY(m.n.localEnabled(N::OptBinary) && m.n.remoteEnabled(N::OptBinary));
    // Ending the option each way gets exactly one confirmation per direction, in the order
    // received.
    m.n.receive(b({IAC, DONT, 0, IAC, WONT, 0}));
    QCOMPARE(m.out.writes, (Bytes{b({IAC, WONT, 0}), b({IAC, DONT, 0})}));
    // Refused: the host may strip the top bit, so an umlaut is not sent at all.
    QCOMPARE(TelnetKeyBytes(0, {}, QString::fromUtf8("m\u00fcller"), false, true), "mller");
}

// Each row holds a setup fed first with its replies dropped, a stream checked under every cut, and
// the writes and data that stream must yield.
void TelnetNegotiationTest::streams_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<Bytes>("writes");
    QTest::addColumn<QByteArray>("data");
    const int IAC = N::IAC, DO = N::DO, DONT = N::DONT, WILL = N::WILL, WONT = N::WONT, SB = N::SB,
              SE = N::SE;
    // Window size subnegotiation for 80 columns by 25 rows, sent as soon as the host says DO 31.
    const QByteArray naws = b({IAC, SB, 31, 0, 80, 0, 25, IAC, SE});
    // Terminal speed reply, sent only in answer to SEND and not to DO.
    const QByteArray speed = b({IAC, SB, 32, 0}) + "57600,57600" + b({IAC, SE});
    const QByteArray sendType = b({IAC, SB, 24, 1, IAC, SE});

    // The repeated DO 24 gets no WILL since the option already stands; each SEND still gets its
    // own answer.
    QTest::newRow("terminal type: offer acknowledged quietly, SEND answered every time")
        << QByteArray() << b({IAC, DO, 24}) + sendType + b({IAC, DO, 24}) + sendType
        << Bytes{terminalTypeIs(), terminalTypeIs()} << QByteArray();
    QTest::newRow("window size 80 x 25")
        << QByteArray() << b({IAC, DO, 31}) << Bytes{naws} << QByteArray();
    QTest::newRow("terminal speed only on SEND")
        << QByteArray() << b({IAC, DO, 32}) + b({IAC, SB, 32, 1, IAC, SE}) << Bytes{speed}
        << QByteArray();
    // Only the first WONT changes state and so is answered; answering the second as well would
    // invite a loop.
    QTest::newRow("host echo acknowledged, then its end answered once")
        << QByteArray() << b({IAC, WILL, 1, IAC, WONT, 1, IAC, WONT, 1}) << Bytes{b({IAC, DONT, 1})}
        << QByteArray();
    // WONT for options that are already off needs no reply.
    QTest::newRow("refused echo request is not acknowledged")
        << QByteArray() << b({IAC, WONT, 1, IAC, WONT, 3}) << Bytes{} << QByteArray();
    // The setup turns the host's side of option 3 on, so only the first WONT is answered.
    QTest::newRow("host go-ahead suppression ended once")
        << b({IAC, WILL, 3}) << b({IAC, WONT, 3, IAC, WONT, 3}) << Bytes{b({IAC, DONT, 3})}
        << QByteArray();
    QTest::newRow("our go-ahead suppression on and off once")
        << QByteArray() << b({IAC, DO, 3, IAC, DO, 3, IAC, DONT, 3, IAC, DONT, 3})
        << Bytes{b({IAC, WILL, 3}), b({IAC, WONT, 3})} << QByteArray();
    // Option 39 is unknown: the first DO and WILL are refused, and the repeats and the later WONT
    // and DONT for the already-off option are silent.
    QTest::newRow("unknown options refused once each way")
        << QByteArray()
        << b({IAC, DO, 39, IAC, DO, 39, IAC, WILL, 39, IAC, WILL, 39, IAC, WONT, 39, IAC, DONT, 39})
        << Bytes{b({IAC, WONT, 39}), b({IAC, DONT, 39})} << QByteArray();
    // Machine defaults to binary off, so DO 0 is refused like echo.
    QTest::newRow("echo and binary refused")
        << QByteArray() << b({IAC, DO, 1, IAC, DO, 0})
        << Bytes{b({IAC, WONT, 1}), b({IAC, WONT, 0})} << QByteArray();
    // DO 37 is agreed once and followed by a subnegotiation offering no kind; DONT then ends it
    // with one WONT.
    QTest::newRow("authentication: agreed once, with no kind offered")
        << QByteArray() << b({IAC, DO, 37, IAC, DO, 37, IAC, DONT, 37})
        << Bytes{b({IAC, WILL, 37}), b({IAC, SB, 37, 0, 0, 0, 0, IAC, SE}), b({IAC, WONT, 37})}
        << QByteArray();
    QTest::newRow("doubled IAC is the data byte 255")
        << QByteArray() << QByteArray("a") + b({IAC, IAC}) + "b" << Bytes{}
        << QByteArray("a\xff"
                      "b");
    // Commands are removed from the data wherever they fall, so the escape sequence reaches the
    // screen unbroken.
    QTest::newRow("commands inside an escape sequence never reach the screen")
        << QByteArray() << QByteArray("\x1b[5;") + b({IAC, WILL, 3, IAC, 241}) + "10H" << Bytes{}
        << QByteArray("\x1b[5;10H");
    // An overlong subnegotiation is dropped without a reply; the data after SE still arrives.
    QTest::newRow("long subnegotiation is bounded and the data after it kept")
        << QByteArray() << b({IAC, SB, 24}) + QByteArray(1000, 'x') + b({IAC, SE}) + "ok" << Bytes{}
        << QByteArray("ok");
    // A doubled IAC inside a subnegotiation is a literal byte, not its end, so the SEND is
    // answered once, after IAC SE.
    QTest::newRow("doubled IAC inside a subnegotiation")
        << QByteArray() << b({IAC, SB, 24, 1, IAC, IAC, 7, IAC, SE}) + "z"
        << Bytes{terminalTypeIs()} << QByteArray("z");
    // The unfinished SEND is dropped when IAC DO arrives, and DO 31 is handled as usual.
    QTest::newRow("unclosed subnegotiation ends at the next command")
        << QByteArray() << b({IAC, SB, 24, 1, IAC, DO, 31}) + "q" << Bytes{naws} << QByteArray("q");
    // A stray SE and other two-byte commands leave neither writes nor data.
    QTest::newRow("other commands carry nothing")
        << QByteArray() << b({IAC, 241, IAC, 249, IAC, SE, IAC, 244}) + "x" << Bytes{}
        << QByteArray("x");
}

void TelnetNegotiationTest::streams()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, stream);
    QFETCH(Bytes, writes);
    QFETCH(QByteArray, data);
    checkEveryCut(setup, stream, writes, data);
}

void TelnetNegotiationTest::newConnectionForgetsHalfReadCommand()
{
    // The setup stops inside a terminal-type subnegotiation, as the state check confirms.
    Machine m(b({N::IAC, N::SB, 24, 1}));
    QCOMPARE(m.n.state(), N::SubData);
    // A new connection resets the parser, so "hi" is data rather than subnegotiation payload; the
    // one write is the new offer.
    m.n.connectionOpened();
    m.n.receive(QByteArray("hi"));
    QCOMPARE(m.out.data, QByteArray("hi"));
    QCOMPARE(m.out.writes.size(), 1); // the offer only
}

void TelnetNegotiationTest::escapesOutgoingIac()
{
    QCOMPARE(N::escapeData("abc"), QByteArray("abc"));
    // Each 255 is doubled: two in, four out.
    QCOMPARE(N::escapeData(b({'a', 255, 255, 'b'})), b({'a', 255, 255, 255, 255, 'b'}));
}

// Columns: the Qt key, modifiers, the event's text, the bytes expected, and whether cursor keys
// are in application mode.
void TelnetNegotiationTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("application");
    const int ctrl = int(Qt::ControlModifier);
    // Enter, on either key, sends CR LF.
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << QByteArray("\r\n") << false;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << "\r" << QByteArray("\r\n") << false;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "\x03" << QByteArray("\x03") << false;
    QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "\x1a" << QByteArray("\x1a") << false;
    // Ctrl alone sends nothing, and Ctrl with a digit sends nothing even though the text is "1".
    QTest::newRow("ctrl alone") << int(Qt::Key_Control) << ctrl << "" << QByteArray() << false;
    QTest::newRow("ctrl+1 sends nothing") << int(Qt::Key_1) << ctrl << "1" << QByteArray() << false;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1b[A") << false;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << "" << QByteArray("\x1b[B") << false;
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << "" << QByteArray("\x1b[C") << false;
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << "" << QByteArray("\x1b[D") << false;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << "" << QByteArray("\x1b[H") << false;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << "" << QByteArray("\x1b[K") << false;
    QTest::newRow("f1") << int(Qt::Key_F1) << 0 << "" << QByteArray("\x1bOP") << false;
    QTest::newRow("f4") << int(Qt::Key_F4) << 0 << "" << QByteArray("\x1bOS") << false;
    // In these rows only F1 and F4 have sequences; F5 gives none.
    QTest::newRow("f5 sends nothing") << int(Qt::Key_F5) << 0 << "" << QByteArray() << false;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << QByteArray("a") << false;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << "\t" << QByteArray("\t") << false;
    // While the host has not agreed to 8-bit data, a Latin-1 character above 127 is left out.
    QTest::newRow("latin-1 before the host takes 8 bits")
        << int(Qt::Key_ydiaeresis) << 0 << QString(QChar(0xFF)) << QByteArray() << false;
    // Backspace sends DEL while Ctrl+H keeps BS.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << QByteArray("\x7f")
                               << false;
    QTest::newRow("ctrl+h") << int(Qt::Key_H) << ctrl << "\b" << QByteArray("\x08") << false;
    // Application mode turns arrows into ESC O sequences, but Home stays ESC [ H.
    QTest::newRow("application up") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1bOA") << true;
    QTest::newRow("application left")
        << int(Qt::Key_Left) << 0 << "" << QByteArray("\x1bOD") << true;
    QTest::newRow("application home")
        << int(Qt::Key_Home) << 0 << "" << QByteArray("\x1b[H") << true;
    // A character outside Latin-1 is never sent.
    QTest::newRow("outside latin-1") << 0 << 0 << QString(QChar(0x20AC)) << QByteArray() << false;
}

void TelnetNegotiationTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, application);
    // The four-argument form, the one all these rows use.
    QCOMPARE(TelnetKeyBytes(key, Qt::KeyboardModifiers(modifiers), text, application), bytes);
}

namespace {

// Each row is read as Latin-1 and ended with a newline, so contains() can search the whole screen.
QString screenText(const Telnet &screen)
{
    QString text;
    for (int row = 0; row < Telnet::Rows; ++row)
        text += QString::fromLatin1(screen.ScreenText(row)) + QLatin1Char('\n');
    return text;
}

} // namespace

void TelnetNegotiationTest::realServer()
{
    TelnetdPeer peer;
    // Without a usable telnetd the test is skipped with the reason start() gave.
    if (!peer.start())
        QSKIP(qPrintable(peer.failure()));

    SocketControl socket;
    N n;
    Telnet screen;
    Bytes sent;
    // Records each reply before sending it, so the checks below see everything the negotiation
    // wrote.
    n.setSendHandler([&](const QByteArray &bytes) {
        sent.append(bytes);
        socket.sendData(bytes);
    });
    n.setDataHandler([&](const char *d, qsizetype s) { screen.write(d, size_t(s)); });
    QObject::connect(&socket, &SocketControl::connected, [&] { n.connectionOpened(); });
    QObject::connect(&socket, &SocketControl::dataArrival, [&] {
        // Drains every available chunk, since one dataArrival may cover several reads.
        while (socket.bytesAvailable() > 0)
            n.receive(socket.getData());
    });
    QVERIFY(socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));

    QTRY_VERIFY_WITH_TIMEOUT(screenText(screen).contains(QLatin1String("login:")), 10000);
    // The server asked for the terminal type and got the one terminfo knows.
    QVERIFY(sent.contains(terminalTypeIs()));
    QVERIFY(n.localEnabled(N::OptTerminalType));
    QVERIFY(n.remoteEnabled(N::OptEcho));
    QVERIFY(n.remoteEnabled(N::OptSuppressGoAhead));
    // No answer went out twice: nothing loops.
    for (const QByteArray &write : sent) {
        if (write.size() == 3)
            QCOMPARE(sent.count(write), 1);
    }

    // Sent straight through the socket, so it does not appear in sent; escapeData still doubles
    // any 255.
    socket.sendData(N::escapeData("nobody\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(screenText(screen).contains(QLatin1String("Password")), 10000);
    // The name shows because the host echoes it, having enabled echo on its side.
    QVERIFY(screenText(screen).contains(QLatin1String("nobody"))); // echoed by the host
    socket.close();
    QCOMPARE(socket.state(), int(SocketControl::Closed));
}

QTEST_MAIN(TelnetNegotiationTest)
#include "telnet_negotiation_test.moc"
