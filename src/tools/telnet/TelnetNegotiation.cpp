/*
 * A telnet option negotiator. receive() hands runs of screen data to m_data and feeds command
 * bytes one at a time to step(), a state machine whose replies leave through m_send. For each
 * option, m_local tracks our side and m_remote the host's, as No, WantYes or Yes. A reply to our
 * own request therefore moves WantYes to Yes without a second acknowledgement, while an unasked
 * request from the host is answered once. connectionOpened() clears all of this for a new
 * connection and sends the opening requests. escapeData() prepares outgoing data by doubling IAC.
 */
#include "tools/telnet/TelnetNegotiation.h"

#include <algorithm>
#include <cstring>

const char TelnetNegotiation::TerminalType[] = "VT100";
const char TelnetNegotiation::TerminalSpeed[] = "57600,57600";

TelnetNegotiation::TelnetNegotiation()
{
    std::fill(std::begin(m_local), std::end(m_local), No);
    std::fill(std::begin(m_remote), std::end(m_remote), No);
    std::fill(std::begin(m_refusedLocal), std::end(m_refusedLocal), false);
    std::fill(std::begin(m_refusedRemote), std::end(m_refusedRemote), false);
}

// Options we agree to turn on at our end when the host sends DO; BINARY counts only when m_binary
// is set.
bool TelnetNegotiation::weWill(uint8_t option) const
{
    return option == OptSuppressGoAhead || option == OptTerminalType || option == OptNaws ||
           option == OptTerminalSpeed || option == OptAuthentication ||
           (m_binary && option == OptBinary);
}

// Options the host may turn on at its end when it sends WILL; BINARY again needs m_binary.
bool TelnetNegotiation::hostMay(uint8_t option) const
{
    return option == OptEcho || option == OptSuppressGoAhead || (m_binary && option == OptBinary);
}

void TelnetNegotiation::connectionOpened()
{
    // A command cut off by the last connection must not swallow the new one's first bytes.
    m_state = Data;
    m_subLength = 0;
    m_hostSpeaksTelnet = false;
    std::fill(std::begin(m_local), std::end(m_local), No);
    std::fill(std::begin(m_remote), std::end(m_remote), No);
    std::fill(std::begin(m_refusedLocal), std::end(m_refusedLocal), false);
    std::fill(std::begin(m_refusedRemote), std::end(m_refusedRemote), false);
    // Our opening requests are marked WantYes, so the host's WILL or DO in reply is read as its
    // answer and is not acknowledged a second time.
    m_remote[OptEcho] = WantYes;
    m_remote[OptSuppressGoAhead] = WantYes;
    m_local[OptNaws] = WantYes;
    m_local[OptTerminalType] = WantYes;
    m_local[OptTerminalSpeed] = WantYes;
    if (!m_binary) {
        send({IAC, DO, OptEcho, IAC, DO, OptSuppressGoAhead, IAC, WILL, OptNaws, IAC, WILL,
              OptTerminalType, IAC, WILL, OptTerminalSpeed});
        return;
    }
    // Hosts do not ask for BINARY themselves: without it their terminal strips the eighth bit.
    m_local[OptBinary] = WantYes;
    m_remote[OptBinary] = WantYes;
    send({IAC, DO,   OptEcho,         IAC, DO,   OptSuppressGoAhead, IAC, WILL, OptNaws,
          IAC, WILL, OptTerminalType, IAC, WILL, OptTerminalSpeed,   IAC, WILL, OptBinary,
          IAC, DO,   OptBinary});
}

void TelnetNegotiation::receive(const char *bytes, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        if (m_state == Data) {
            // Hand whole runs of data to the screen; only IAC leaves this state.
            const void *iac = std::memchr(bytes + i, IAC, size_t(size - i));
            const qsizetype end = iac ? static_cast<const char *>(iac) - bytes : size;
            if (end > i && m_data)
                m_data(bytes + i, end - i);
            if (!iac)
                return;
            m_state = Command;
            // If IAC was the last byte, m_state keeps Command, so the command finishes with the
            // next call's bytes.
            i = end + 1;
            continue;
        }
        step(static_cast<uint8_t>(bytes[i]));
        ++i;
    }
}

void TelnetNegotiation::step(uint8_t b)
{
    switch (m_state) {
    case Data:
        break; // handled in receive()
    case Command:
        command(b);
        break;
    case AfterDo:
        m_state = Data;
        onDo(b);
        break;
    case AfterDont:
        m_state = Data;
        onDont(b);
        break;
    case AfterWill:
        m_state = Data;
        onWill(b);
        break;
    case AfterWont:
        m_state = Data;
        onWont(b);
        break;
    case SubData:
        if (b == IAC)
            m_state = SubCommand;
        else if (m_subLength < SubBufferSize)
            m_subBuffer[m_subLength++] = b;
        break;
    case SubCommand:
        if (b == IAC) {
            // A doubled IAC inside the subnegotiation is a data byte of it.
            if (m_subLength < SubBufferSize)
                m_subBuffer[m_subLength++] = b;
            m_state = SubData;
        } else if (b == SE) {
            m_state = Data;
            onSubnegotiation();
        } else {
            // A host that never closes its subnegotiation: read the command as such.
            command(b);
        }
        break;
    }
}

void TelnetNegotiation::command(uint8_t b)
{
    // Every command byte except a doubled IAC shows that the host speaks telnet.
    if (b != IAC)
        m_hostSpeaksTelnet = true;
    switch (b) {
    case IAC:
        m_state = Data;
        if (m_data)
            m_data("\xff", 1);
        break;
    case DO:
        m_state = AfterDo;
        break;
    case DONT:
        m_state = AfterDont;
        break;
    case WILL:
        m_state = AfterWill;
        break;
    case WONT:
        m_state = AfterWont;
        break;
    case SB:
        m_state = SubData;
        m_subLength = 0;
        break;
    default:
        // NOP, GA, DM, a stray SE and the rest carry nothing for this terminal.
        m_state = Data;
        break;
    }
}

void TelnetNegotiation::onDo(uint8_t option)
{
    // For example, DO NAWS in reply to our opening WILL NAWS finds WantYes. It becomes Yes with no
    // WILL sent back, and the window size follows below.
    switch (m_local[option]) {
    case Yes:
        // Already on: never acknowledge again. The window size may be asked for again.
        if (option == OptNaws)
            sendWindowSize();
        return;
    case WantYes:
        m_local[option] = Yes; // the answer to our own offer
        break;
    case No:
        if (!weWill(option)) {
            if (option != OptEcho && option != OptBinary)
                trace("DO", option);
            refuse(WONT, option);
            return;
        }
        m_local[option] = Yes;
        send({IAC, WILL, option});
        break;
    }
    if (option == OptNaws)
        sendWindowSize();
    else if (option == OptAuthentication)
        send({IAC, SB, OptAuthentication, IS, 0, 0, 0, IAC, SE}); // no authentication offered
}

void TelnetNegotiation::onDont(uint8_t option)
{
    const OptionState was = m_local[option];
    // DONT always turns the option off. Only an option that was on gets WONT in confirmation; a
    // pending WantYes is simply dropped.
    m_local[option] = No;
    if (was == Yes)
        send({IAC, WONT, option});
    else if (was == No && !weWill(option) && option != OptEcho)
        trace("DONT", option);
}

void TelnetNegotiation::onWill(uint8_t option)
{
    // The same three cases as onDo for the host's side, with hostMay in place of weWill and no
    // follow-up data.
    switch (m_remote[option]) {
    case Yes:
        return;
    case WantYes:
        m_remote[option] = Yes;
        return;
    case No:
        if (!hostMay(option)) {
            trace("WILL", option);
            refuse(DONT, option);
            return;
        }
        m_remote[option] = Yes;
        send({IAC, DO, option});
        return;
    }
}

void TelnetNegotiation::onWont(uint8_t option)
{
    const OptionState was = m_remote[option];
    m_remote[option] = No;
    if (was == Yes)
        send({IAC, DONT, option});
}

void TelnetNegotiation::onSubnegotiation()
{
    // The buffer needs at least the option byte and SEND; a shorter or different subnegotiation
    // gets no answer.
    if (m_subLength < 2 || m_subBuffer[1] != SEND)
        return;
    if (m_subBuffer[0] == OptTerminalType)
        sendSubnegotiation(OptTerminalType, TerminalType);
    else if (m_subBuffer[0] == OptTerminalSpeed)
        sendSubnegotiation(OptTerminalSpeed, TerminalSpeed);
}

void TelnetNegotiation::refuse(uint8_t verb, uint8_t option)
{
    // Each option and direction is refused at most once per connection, so a host that keeps
    // repeating DO or WILL for an unwanted option gets no endless exchange. connectionOpened()
    // clears these flags.
    bool &refused = verb == WONT ? m_refusedLocal[option] : m_refusedRemote[option];
    if (refused)
        return;
    refused = true;
    send({IAC, verb, option});
}

void TelnetNegotiation::send(std::initializer_list<uint8_t> bytes)
{
    if (!m_send)
        return;
    QByteArray out;
    out.reserve(qsizetype(bytes.size()));
    for (uint8_t b : bytes)
        out.append(char(b));
    m_send(out);
}

void TelnetNegotiation::sendSubnegotiation(uint8_t option, const char *value)
{
    if (!m_send)
        return;
    QByteArray out;
    out.append(char(IAC)).append(char(SB)).append(char(option)).append(char(IS));
    // The value is appended up to its terminating NUL.
    out.append(value);
    out.append(char(IAC)).append(char(SE));
    m_send(out);
}

void TelnetNegotiation::sendWindowSize()
{
    // NAWS carries width and then height, each as two bytes with the high byte first, here zero.
    send({IAC, SB, OptNaws, 0, WindowColumns, 0, WindowRows, IAC, SE});
}

void TelnetNegotiation::trace(const char *what, uint8_t option)
{
    if (m_trace)
        m_trace(QStringLiteral("%1 %2 refused").arg(QLatin1String(what)).arg(option));
}

QByteArray TelnetNegotiation::escapeData(const QByteArray &bytes)
{
    // Data without IAC is returned as it is; otherwise every IAC is doubled, so "a" IAC becomes
    // "a" IAC IAC, and the host reads it as one data byte.
    if (!bytes.contains(char(IAC)))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 4);
    for (char c : bytes) {
        out.append(c);
        if (static_cast<uint8_t>(c) == IAC)
            out.append(c);
    }
    return out;
}
