#pragma once

#include <private/qfixed_p.h>
#include <private/qtextdocumentlayout_p.h>

#include <vector>

class QTextBlock;

// The rich text box's document layout. Qt's own one walks every paragraph after an edit to
// move it, even when nothing moved: in an answer of 500,000 lines each key would wait for
// that walk. An edit that leaves its paragraph as high as it was is laid out here in that
// paragraph alone; every other change (a new or joined paragraph, a line that wraps anew, a
// format, a layout still in progress) goes to Qt's layout, which then first lays out again
// from the earliest edit made here, so its own records of where paragraphs start stay true.
// The lines of the edited paragraph are taken as the document announces the edit: whoever
// recolours the paragraph after that (the keyword colouring) drops them. So the layout must
// be given to the document before anyone else listens to its changes.
//
// Pages. Qt's layout takes a text without pages for one page of QFIXED_MAX pixels and never
// ends laying out a line that would pass that page's bottom: a box would hang on a text some
// 8.4 million pixels high (about 440,000 lines). The box's text is therefore laid out on pages
// of ScreenPageHeight, whose breaks end, each leaving a gap of a line at most.
class RichTextLayout : public QTextDocumentLayout
{
    Q_OBJECT

public:
    // Half the page Qt takes for none: the page bottoms of a text as high as Qt's lengths reach
    // (2^25 pixels) stay within them.
    static constexpr qreal ScreenPageHeight = QFIXED_MAX / 2;

    explicit RichTextLayout(QTextDocument *document);

    // How many edits were laid out here and by Qt's layout (for tests and benchmarks).
    int ownLayouts() const { return m_own; }
    int fullLayouts() const { return m_full; }

signals:
    // A change (a new width, say) made the whole text to be laid out again, step by step.
    void layoutRestarted();

protected:
    void documentChanged(int from, int oldLength, int length) override;

private:
    struct Line
    {
        QPointF position;
        qreal width;
        qreal height;
        qreal rawHeight;
    };

    void rememberLines(int position);
    bool relayoutInPlace(int from, int oldLength, int length);
    bool optionStillFits(const QTextBlock &block) const;

    int m_linesOf = -1; // the paragraph (its position) whose lines are remembered
    std::vector<Line> m_lines;
    int m_staleFrom = -1; // earliest position edited here since Qt's layout last ran
    int m_blockCount = -1;
    int m_own = 0;
    int m_full = 0;
};
