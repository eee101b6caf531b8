/*
 * Wraps a QTextEdit so callers work in offsets of a plain text where each paragraph or line break
 * counts as a CR LF pair, while the document keeps its own raw characters. A cache holds the raw
 * text and the sorted break positions; document changes patch it in place, and offsets convert to
 * document positions through it. RTF loaded from a string or file is remembered together with what
 * the writer makes of it at load. Later saves and reads compare against that output and give back
 * the source unchanged when the content still writes the same. Replacing the document must come
 * before remembering its source, since replacement marks the box touched.
 */
#include "richtextbox.h"

#include "platform/base/checkedwrite.h"
#ifdef MARLUX_OWN_TEXT_LAYOUT
#include "richtextlayout.h"
#endif
#include "rtfreader.h"
#include "rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace {

// Characters past which an insert holds the window for a while (a large paste).
constexpr qsizetype LongInsert = 1000000;

// The wait cursor until the event loop is back, once the insert and its layout are done.
void waitUntilIdle()
{
    // The zero-time single shot runs only once control is back in the event loop, so the wait
    // cursor stays up through the insert and any layout done synchronously before that.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, [] { QGuiApplication::restoreOverrideCursor(); });
}

// Characters the raw document text can hold at a break; each one becomes a CR LF pair in text(),
// so each adds one to every offset after it.
bool isBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 ||
           u == 0xFDD1;
}

// Used by the WholeWord test in find: letters, digits and underscore join a word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// CR LF is folded first so it becomes one LF; replacing lone CR first would turn "a\r\nb" into two
// breaks.
QString toDocumentText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// An empty array counts as ASCII.
bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    useOwnLayout(document());
    // Connected before the cache is built, so every later change to this document patches the
    // cache.
    connect(document(), &QTextDocument::contentsChange, this, &RichTextBox::onContentsChange);
    ensureCache();
}

// Runs over the whole document only when the cache is marked invalid; breaks are pushed in text
// order, so the list stays ascending, which every lower_bound on it relies on. The CR LF text is
// marked stale and rebuilt on demand.
void RichTextBox::ensureCache() const
{
    if (m_cache.valid)
        return;
    m_cache.raw = document()->toRawText();
    m_cache.breaks.clear();
    const QString &raw = m_cache.raw;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (isBreak(raw[i]))
            m_cache.breaks.push_back(int(i));
    }
    m_cache.textValid = false;
    m_cache.valid = true;
}

// Example: raw "ab" + break + "c", break at 2, gives "ab\r\nc", 5 characters = raw size 4 + one
// break, which is exactly what is reserved.
void RichTextBox::ensureText() const
{
    ensureCache();
    if (m_cache.textValid)
        return;
    const QString &raw = m_cache.raw;
    QString text;
    text.reserve(raw.size() + qsizetype(m_cache.breaks.size()));
    qsizetype from = 0;
    for (const int at : m_cache.breaks) {
        text.append(QStringView(raw).sliced(from, at - from));
        text.append(QLatin1String("\r\n"));
        from = at + 1;
    }
    text.append(QStringView(raw).sliced(from));
    m_cache.text = text;
    m_cache.textValid = true;
}

// An invalid cache is left for the next ensureCache to rebuild; only the signal goes out.
// m_touched is set even for changes that turn out to keep every character.
void RichTextBox::onContentsChange(int position, int removed, int added)
{
    m_touched = true;
    if (!m_cache.valid) {
        emit changed();
        return;
    }
    // The characters are patched in where they changed, so a key in a huge answer costs the
    // key and not the whole text. The lengths come from the document itself: the reported
    // ones may count the final paragraph end.
    const int oldLength = int(m_cache.raw.size());
    // characterCount() counts the final paragraph end, hence the minus one; the added count is
    // derived from the real lengths rather than trusted.
    const int newLength = document()->characterCount() - 1;
    position = std::clamp(position, 0, oldLength);
    removed = std::clamp(removed, 0, oldLength - position);
    added = newLength - (oldLength - removed);
    // A negative count means the report and the cache disagree, so the cache is rebuilt from the
    // whole document instead of patched.
    if (added < 0) {
        m_cache.valid = false;
        ensureCache();
        emit changed();
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString now = cursor.selectedText();
    const QStringView before = QStringView(m_cache.raw).mid(position, removed);
    if (removed == added) {
        // format changes (and the keyword overlay) keep the characters
        bool same = true;
        // Any two break characters count as equal, so a break read back through the cursor matches
        // one cached from the raw text; a same-length change with the same characters emits
        // nothing.
        for (qsizetype i = 0; same && i < now.size(); ++i) {
            const QChar a = now[i], b = before[i];
            same = a == b || (isBreak(a) && isBreak(b));
        }
        if (same)
            return;
    }
    auto &breaks = m_cache.breaks;
    // Breaks in [first, last) lie inside the removed range and are dropped; those from last on
    // move by the length difference. Example: breaks {3, 10}, five characters without breaks
    // inserted at 5, none removed: first = last = the 10, which becomes 15.
    const auto first = std::lower_bound(breaks.begin(), breaks.end(), position);
    const auto last = std::lower_bound(first, breaks.end(), position + removed);
    const int shift = added - removed;
    for (auto it = last; it != breaks.end(); ++it)
        *it += shift;
    std::vector<int> inserted;
    for (qsizetype i = 0; i < now.size(); ++i)
        if (isBreak(now[i]))
            inserted.push_back(position + int(i));
    // The new breaks lie in [position, position + added) and every shifted one is at least
    // position + added, so inserting them at the erased spot keeps the list ascending.
    breaks.insert(breaks.erase(first, last), inserted.begin(), inserted.end());
    m_cache.raw.replace(position, removed, now);
    m_cache.textValid = false;
    emit changed();
}

QString RichTextBox::text() const
{
    ensureText();
    return m_cache.text;
}

// The length of text() without building it: raw characters plus one extra per break.
int RichTextBox::textLength() const
{
    ensureCache();
    return int(m_cache.raw.size() + qsizetype(m_cache.breaks.size()));
}

void RichTextBox::setText(const QString &text)
{
    // Dropping the source first makes isModified true and textRtf write the document anew after
    // plain text is set.
    forget();
    document()->setPlainText(toDocumentText(text));
    setTextCursor(QTextCursor(document()));
    watchLayout();
}

// Adds one for each break strictly before position; a position just before a break is not moved.
// Example: break at 2: position 2 gives offset 2, position 3 gives 4.
int RichTextBox::toOffset(int position) const
{
    ensureCache();
    const auto before = std::lower_bound(m_cache.breaks.begin(), m_cache.breaks.end(), position);
    return position + int(before - m_cache.breaks.begin());
}

// Example with one break at raw 2, occupying offsets 2 (CR) and 3 (LF): offset 4 counts it whole
// and gives position 3; offset 3 falls between CR and LF and gives 2, or 3 when rounding up.
int RichTextBox::toPosition(int offset, bool roundUp) const
{
    ensureCache();
    const auto &breaks = m_cache.breaks;
    offset = std::clamp(offset, 0, textLength());
    // breaks wholly before offset: break i spans offsets [b_i + i, b_i + i + 2)
    int low = 0, high = int(breaks.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (breaks[mid] + mid + 2 <= offset)
            low = mid + 1;
        else
            high = mid;
    }
    const int whole = low;
    if (whole < int(breaks.size()) && breaks[whole] + whole + 1 == offset)
        return roundUp ? breaks[whole] + 1 : breaks[whole]; // between CR and LF
    return offset - whole;
}

void RichTextBox::forget()
{
    m_hasSource = false;
    m_source.clear();
    m_sourceBytes.clear();
    m_sourceWritten.clear();
}

// Bytes are kept for saveFile only when they are RTF: a file's own bytes, or a string whose
// characters are all below 0x80 so toLatin1 reproduces it. m_sourceWritten is the writer's output
// for the document right now, the baseline later output is compared with.
void RichTextBox::remember(const QString &source, bool fromFile, const QByteArray &fileBytes)
{
    m_hasSource = true;
    m_source = source;
    m_sourceBytes.clear();
    if (fromFile && RtfReader::isRtf(fileBytes))
        m_sourceBytes = fileBytes;
    else if (!fromFile && RtfReader::isRtf(QStringView(source)) &&
             std::all_of(source.begin(), source.end(), [](QChar c) { return c.unicode() < 0x80; }))
        m_sourceBytes = source.toLatin1();
    m_sourceWritten = RtfWriter::write(document());
    m_touched = false;
}

// The new document copies the old one's settings and is filled before it is shown or connected, so
// filling neither patches the cache per paragraph nor lays out as it goes; the cache is then
// rebuilt once.
template <typename Fill> void RichTextBox::replaceDocument(Fill fill)
{
    const QPointer<QTextDocument> old = document();
    auto *doc = new QTextDocument(this);
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setDefaultStyleSheet(old->defaultStyleSheet());
    doc->setDocumentMargin(old->documentMargin());
    doc->setIndentWidth(old->indentWidth());
    doc->setUseDesignMetrics(old->useDesignMetrics());
    doc->setUndoRedoEnabled(old->isUndoRedoEnabled());
    fill(doc);
    useOwnLayout(doc);
    // a shown document lays out again on every paragraph added: minutes for a huge answer
    setDocument(doc);
    // The edit carries the old caret's format over to a new document; typing starts in the
    // new document's own format.
    setTextCursor(QTextCursor(doc));
    connect(doc, &QTextDocument::contentsChange, this, &RichTextBox::onContentsChange);
    // The old document is deleted only while it still exists and belongs to this box.
    if (old && old->parent() == this)
        delete old;
    m_touched = true;
    m_cache.valid = false;
    ensureCache();
    emit documentReplaced(doc);
    emit changed();
    watchLayout();
}

// Without MARLUX_OWN_TEXT_LAYOUT the document keeps Qt's layout; with it, a restarted layout runs
// watchLayout again.
void RichTextBox::useOwnLayout(QTextDocument *document)
{
#ifdef MARLUX_OWN_TEXT_LAYOUT
    auto *layout = new RichTextLayout(document);
    document->setDocumentLayout(layout);
    connect(layout, &RichTextLayout::layoutRestarted, this, &RichTextBox::watchLayout);
#else
    Q_UNUSED(document);
#endif
}

bool RichTextBox::isLaidOut() const
{
#ifdef MARLUX_OWN_TEXT_LAYOUT
    const auto *layout = qobject_cast<const RichTextLayout *>(document()->documentLayout());
    // A document whose layout is not a RichTextLayout counts as laid out.
    return !layout || layout->layoutStatus() == 100;
#else
    return true; // Qt's public layout tells no progress
#endif
}

void RichTextBox::watchLayout()
{
    // Only one watch is live at a time; a finished layout reports laidOut at once, otherwise
    // layingOut now and laidOut from the size signal, which then disconnects itself.
    disconnect(m_layoutWatch);
    if (isLaidOut()) {
        emit laidOut();
        return;
    }
    emit layingOut();
    // the layout reports its size as it goes, and once more when it is done
    m_layoutWatch = connect(document()->documentLayout(),
                            &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
                                if (!isLaidOut())
                                    return;
                                disconnect(m_layoutWatch);
                                emit laidOut();
                            });
}

void RichTextBox::setTextRtf(const QString &rtf)
{
    replaceDocument([&](QTextDocument *doc) { RtfReader::read(rtf, doc); });
    // Must follow replaceDocument: that sets m_touched, and remember clears it and records the new
    // document's written form.
    remember(rtf, false, {});
}

QString RichTextBox::textRtf() const
{
    // The source also comes back when a touched document writes exactly as it did when remembered,
    // for instance after a format change was undone.
    if (m_hasSource && !m_touched)
        return m_source;
    const QByteArray written = RtfWriter::write(document());
    if (m_hasSource && written == m_sourceWritten)
        return m_source;
    return QString::fromLatin1(written);
}

bool RichTextBox::isModified() const
{
    // Without a remembered source the box always counts as modified.
    return !m_hasSource || (m_touched && RtfWriter::write(document()) != m_sourceWritten);
}

int RichTextBox::selStart() const
{
    return toOffset(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int offset)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(toPosition(offset));
    setTextCursor(cursor);
}

int RichTextBox::selLength() const
{
    const QTextCursor cursor = textCursor();
    return toOffset(cursor.selectionEnd()) - toOffset(cursor.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    // Rounding up makes a length that ends between CR and LF take in the whole break; a negative
    // length selects nothing. The anchor is set at start, so the caret ends at the far end.
    const int end = toPosition(toOffset(start) + std::max(length, 0), true);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString RichTextBox::selText() const
{
    // Break characters become CR LF, so lengths match the offsets of text() and selLength().
    QString selected = textCursor().selectedText();
    QString out;
    out.reserve(selected.size());
    for (const QChar c : selected) {
        if (isBreak(c))
            out.append(QLatin1String("\r\n"));
        else
            out.append(c);
    }
    return out;
}

void RichTextBox::setSelText(const QString &text)
{
    if (text.size() > LongInsert)
        waitUntilIdle();
    QTextCursor cursor = textCursor();
    // Line ends are normalised before the insert; inserts longer than LongInsert show the wait
    // cursor.
    cursor.insertText(toDocumentText(text));
    setTextCursor(cursor);
}

// Without a selection the caret's format decides. Otherwise every fragment overlapping [start,
// end) is read, and the first that differs gives nullopt; a selection that overlaps no fragment
// falls back to the caret's format.
template <typename Value, typename Get> std::optional<Value> RichTextBox::uniform(Get get) const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return get(cursor.charFormat());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::optional<Value> value;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = fragment.position();
            if (from + fragment.length() <= start || from >= end)
                continue;
            const Value here = get(fragment.charFormat());
            if (!value)
                value = here;
            else if (!(*value == here))
                return std::nullopt;
        }
    }
    if (!value)
        return get(cursor.charFormat());
    return value;
}

void RichTextBox::mergeFormat(const QTextCharFormat &format)
{
    mergeCurrentCharFormat(format);
}

QColor RichTextBox::selColor() const
{
    const auto colour = uniform<QColor>([this](const QTextCharFormat &format) {
        const QBrush brush = format.foreground();
        // A foreground without a brush counts as the palette's text colour, so unset and
        // explicitly matching colours compare equal; a mixed selection gives an invalid QColor.
        return brush.style() == Qt::NoBrush ? palette().color(QPalette::Text) : brush.color();
    });
    return colour.value_or(QColor());
}

void RichTextBox::setSelColor(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    mergeFormat(format);
}

std::optional<bool> RichTextBox::selBold() const
{
    // Any weight above Medium counts as bold, so a demi-bold weight does too.
    return uniform<bool>(
        [](const QTextCharFormat &format) { return format.fontWeight() > QFont::Medium; });
}

void RichTextBox::setSelBold(bool on)
{
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

std::optional<bool> RichTextBox::selItalic() const
{
    return uniform<bool>([](const QTextCharFormat &format) { return format.fontItalic(); });
}

void RichTextBox::setSelItalic(bool on)
{
    QTextCharFormat format;
    format.setFontItalic(on);
    mergeFormat(format);
}

std::optional<bool> RichTextBox::selUnderline() const
{
    return uniform<bool>([](const QTextCharFormat &format) { return format.fontUnderline(); });
}

void RichTextBox::setSelUnderline(bool on)
{
    QTextCharFormat format;
    format.setFontUnderline(on);
    mergeFormat(format);
}

QString RichTextBox::selFontName() const
{
    const QString fallback = document()->defaultFont().family();
    return uniform<QString>([&](const QTextCharFormat &format) {
               // A format without a family counts as the default font's; a mixed selection gives
               // an empty name.
               const QString family = format.fontFamilies().toStringList().value(0);
               return family.isEmpty() ? fallback : family;
           })
        .value_or(QString());
}

void RichTextBox::setSelFontName(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    mergeFormat(format);
}

double RichTextBox::selFontSize() const
{
    const double fallback = document()->defaultFont().pointSizeF();
    return uniform<double>([&](const QTextCharFormat &format) {
               // A point size of zero or less counts as the default size; a mixed selection gives
               // 0.
               return format.fontPointSize() > 0 ? format.fontPointSize() : fallback;
           })
        .value_or(0.0);
}

void RichTextBox::setSelFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

int RichTextBox::selAlignment() const
{
    auto alignmentOf = [](const QTextBlock &block) {
        // Only horizontal flags are read; Trailing counts as right and anything else, Leading
        // included, as left.
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify)
            return int(AlignJustify);
        if (align & Qt::AlignHCenter)
            return int(AlignCentre);
        if (align & (Qt::AlignRight | Qt::AlignTrailing))
            return int(AlignRight);
        return int(AlignLeft);
    };
    const QTextCursor cursor = textCursor();
    QTextBlock block = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const int first = alignmentOf(block);
    // Walks from the block holding the selection start to the one holding its end; the first block
    // that differs gives AlignMixed.
    while (block.isValid() && block != last) {
        block = block.next();
        if (block.isValid() && alignmentOf(block) != first)
            return AlignMixed;
    }
    return first;
}

void RichTextBox::setSelAlignment(int alignment)
{
    static constexpr Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                               Qt::AlignJustify};
    // The table is read at the alignment value itself, so its entries must stand in the order of
    // those values; anything outside the range is ignored.
    if (alignment < AlignLeft || alignment > AlignJustify)
        return;
    QTextBlockFormat format;
    format.setAlignment(aligns[alignment]);
    QTextCursor cursor = textCursor();
    cursor.mergeBlockFormat(format);
}

int RichTextBox::find(const QString &what, int start, int end, int options)
{
    if (what.isEmpty())
        return -1;
    // Offsets, start and end are all in the CR LF text; an end below zero or past the text means
    // the end of the text.
    ensureText();
    const QString &text = m_cache.text;
    const int length = int(text.size());
    if (end < 0 || end > length)
        end = length;
    start = std::max(start, 0);
    const Qt::CaseSensitivity cs = options & MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int at = start;
    while (at <= end - what.size()) {
        const qsizetype hit = text.indexOf(what, at, cs);
        // indexOf gives the earliest hit from at, so once a hit crosses end no later one can fit.
        if (hit < 0 || hit + what.size() > end)
            return -1;
        const qsizetype after = hit + what.size();
        const bool whole =
            !(options & WholeWord) || ((hit == 0 || !isWordChar(text[hit - 1])) &&
                                       (after >= text.size() || !isWordChar(text[after])));
        if (whole) {
            setSelectionHidden(options & NoHighlight);
            setSelStart(int(hit));
            setSelLength(int(what.size()));
            return int(hit);
        }
        // A rejected whole-word hit resumes one character on. Example: "cat" in "concat cat": the
        // hit at 3 follows 'n' and is skipped; the one at 7 follows a space and is selected.
        at = int(hit) + 1;
    }
    return -1;
}

void RichTextBox::span(const QString &set, bool forward, bool negate)
{
    ensureText();
    const QString &text = m_cache.text;
    int start = selStart();
    int end = start + selLength();
    // With negate, the selection grows over characters not in set instead; forward moves only the
    // end, backward only the start.
    auto spans = [&](QChar c) { return set.contains(c) != negate; };
    if (forward) {
        while (end < text.size() && spans(text[end]))
            ++end;
    } else {
        while (start > 0 && spans(text[start - 1]))
            --start;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(toPosition(start));
    // The end rounds up so a span stopping between CR and LF keeps the whole break.
    cursor.setPosition(toPosition(end, true), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int RichTextBox::lineCount() const
{
    document()->pageCount(); // finishes the layout
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(block.layout()->lineCount(), 1) : 1;
    return lines;
}

QColor RichTextBox::backColor() const
{
    return palette().color(QPalette::Base);
}

void RichTextBox::setBackColor(const QColor &colour)
{
    QPalette look = palette();
    look.setColor(QPalette::Base, colour);
    setPalette(look);
}

void RichTextBox::setLocked(bool locked)
{
    setReadOnly(locked);
    // Locked text can still be selected by mouse and keyboard.
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void RichTextBox::setSelectionHidden(bool hidden)
{
    // The early return keeps a second hide from saving the hidden colours over the shown ones.
    if (hidden == m_selectionHidden)
        return;
    // only the two selection roles change, so other palette changes made meanwhile survive
    QPalette now = palette();
    // For each of the first three colour groups the selection is painted as Base and Text, so it
    // stays in place but cannot be seen until shown again.
    for (int i = 0; i < 3; ++i) {
        const auto group = QPalette::ColorGroup(i);
        if (hidden) {
            m_shownSelection[i][0] = now.color(group, QPalette::Highlight);
            m_shownSelection[i][1] = now.color(group, QPalette::HighlightedText);
            now.setColor(group, QPalette::Highlight, now.color(group, QPalette::Base));
            now.setColor(group, QPalette::HighlightedText, now.color(group, QPalette::Text));
        } else {
            now.setColor(group, QPalette::Highlight, m_shownSelection[i][0]);
            now.setColor(group, QPalette::HighlightedText, m_shownSelection[i][1]);
        }
    }
    setPalette(now);
    m_selectionHidden = hidden;
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Any key or click shows a selection that find hid before the default handling runs.
    setSelectionHidden(false);
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    // The size is not known before the text is fetched, and fetching it twice would cost a
    // large paste twice: every paste shows the wait cursor, a small one too briefly to see.
    if (source && source->hasText())
        waitUntilIdle();
    QTextEdit::insertFromMimeData(source);
}

void RichTextBox::mousePressEvent(QMouseEvent *event)
{
    setSelectionHidden(false);
    QTextEdit::mousePressEvent(event);
}

bool RichTextBox::loadFile(const QString &path, FileType type, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (type == TextFile) {
        // Stateless decoding: one invalid sequence makes the whole file read as Latin-1 instead.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        setText(text);
        return true;
    }
    replaceDocument([&](QTextDocument *doc) { RtfReader::read(bytes, doc); });
    // a file with raw 8-bit bytes cannot travel as a string unchanged: textRtf writes it anew
    if (isAscii(bytes)) {
        remember(QString::fromLatin1(bytes), true, bytes);
    } else {
        // The original bytes are still passed, so saveFile can write them back while the document
        // writes as it did at load.
        remember(QString::fromLatin1(RtfWriter::write(document())), true, bytes);
    }
    return true;
}

bool RichTextBox::saveFile(const QString &path, FileType type, QString *error) const
{
    QByteArray bytes;
    if (type == TextFile) {
        bytes = text().toUtf8();
    } else {
        const QByteArray written = RtfWriter::write(document());
        // Saves the loaded bytes unchanged while the document still writes exactly as it did when
        // remembered; otherwise the writer's new output.
        bytes = m_hasSource && !m_sourceBytes.isEmpty() && written == m_sourceWritten
                    ? m_sourceBytes
                    : written;
    }
    return writeWholeFile(path, bytes, error);
}
