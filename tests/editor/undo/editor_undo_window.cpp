#include "../layout/recordwindowfixture.h"
#include "editor/frmrecord.h"
#include "editor/snapshotundo.h"
#include "kb/frmmain.h"
#include "platform/richtext/richtextbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <QTextDocument>
#include <QThread>

// Undo and redo as a user drives them from the Edit menu on a record window.
class TestUndoWindow : public QObject
{
    Q_OBJECT

private slots:
    void editUndoRedoGivesBackEachText()
    {
        RecordWindowFixture f;
        FrmRecord *form = f.form();
        RichTextBox *answer = form->RTBAnswer;
        QAction *undo = f.main->menuItem(QStringLiteral("mnuEditUndo"));
        QAction *redo = f.main->menuItem(QStringLiteral("mnuEditRedo"));
        QVERIFY(undo && redo);
        const QString original = answer->text();

        // Browsing: nothing to undo, and the verb does nothing.
        form->Undo();
        QCOMPARE(answer->text(), original);
        QVERIFY(!undo->isEnabled());

        form->EditRec();
        QVERIFY(!undo->isEnabled());
        answer->setFocus();
        answer->setSelStart(answer->textLength());
        QTest::keyClicks(answer, QStringLiteral(" now"));
        const QString typed = answer->text();
        QCOMPARE(typed, original + QStringLiteral(" now"));
        QVERIFY(undo->isEnabled());

        // A paste over a selection of another length comes back exactly.
        answer->setSelStart(0);
        answer->setSelLength(3);
        answer->setSelText(QStringLiteral("Apply"));
        const QString pasted = answer->text();
        QVERIFY(pasted.startsWith(QStringLiteral("Apply it.")));

        undo->trigger();
        QCOMPARE(answer->text(), typed);
        QVERIFY(redo->isEnabled());
        // The keys typed in one place are one step.
        undo->trigger();
        QCOMPARE(answer->text(), original); // the first change undoes too
        QVERIFY(!undo->isEnabled());

        redo->trigger();
        QCOMPARE(answer->text(), typed);
        redo->trigger();
        QCOMPARE(answer->text(), pasted);
        QVERIFY(!redo->isEnabled());

        // A new change clears what could be redone, from its first key on.
        undo->trigger();
        QTest::keyClicks(answer, QStringLiteral("!"));
        QVERIFY(!redo->isEnabled());
        QVERIFY(undo->isEnabled());

        // A pause in typing, or a move of the caret, ends one step (also after Delete, a key
        // that leaves the caret where it was).
        SnapshotUndo *history = form->undoHistory();
        const QString before = answer->text();
        answer->setSelStart(answer->textLength());
        QTest::keyClicks(answer, QStringLiteral("ab"));
        QTRY_COMPARE(history->UndoSnapshots().last().Text, answer->text());
        QTest::keyClicks(answer, QStringLiteral("cd"));
        answer->setSelStart(0);
        QTest::keyClicks(answer, QStringLiteral(">"));
        QCOMPARE(answer->text(), QStringLiteral(">") + before + QStringLiteral("abcd"));
        undo->trigger();
        QCOMPARE(answer->text(), before + QStringLiteral("abcd"));
        undo->trigger();
        QCOMPARE(answer->text(), before + QStringLiteral("ab"));
        undo->trigger();
        QCOMPARE(answer->text(), before);
        answer->setSelStart(0);
        QTest::keyClick(answer, Qt::Key_Delete);
        answer->setSelStart(answer->textLength());
        QTest::keyClicks(answer, QStringLiteral("x"));
        undo->trigger();
        QCOMPARE(answer->text(), before.mid(1));

        // A new line handled for longer than the pause (as in a huge answer) ends no step: the
        // keys typed next join it. It undoes even when two snapshots are over the byte bound.
        history->setLimits(SnapshotUndo::DefaultMaxSnapshots, 1);
        const QString start = answer->text();
        answer->setSelStart(0);
        QTest::keyClicks(answer, QStringLiteral("ab"));
        const auto slowKey = connect(answer, &RichTextBox::changed, this,
                                     [] { QThread::msleep(SnapshotUndo::PauseMs + 100); });
        QTest::keyClick(answer, Qt::Key_Return);
        disconnect(slowKey);
        QCoreApplication::processEvents(); // the event loop runs before the next key
        QTest::keyClicks(answer, QStringLiteral("cd"));
        QCOMPARE(answer->text(), QStringLiteral("ab\r\ncd") + start);
        undo->trigger();
        QCOMPARE(answer->text(), start);

        // Leaving the edit ends the history.
        form->CancelChange(true);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    // A paste costs in proportion to its size, also past the height where the layout would
    // never end (8.4 million pixels: few lines in a large font); it shows the wait cursor, and
    // one Undo takes it away.
    void largePasteTakesItsTimeAndUndoes()
    {
        RecordWindowFixture f;
        RichTextBox *answer = f.form()->RTBAnswer;
        f.form()->AddRec();
        QFont tall = answer->document()->defaultFont();
        tall.setPointSize(150);
        answer->document()->setDefaultFont(tall);
        answer->setFocus();
        const QString before = answer->text();
        const auto paste = [&](int lines) {
            QApplication::clipboard()->setText(
                QStringLiteral("a line of pasted text\n").repeated(lines));
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(answer, Qt::Key_V, Qt::ControlModifier);
            const qint64 spent = std::max<qint64>(timer.elapsed(), 1);
            const QCursor *cursor = QGuiApplication::overrideCursor();
            const bool whole = answer->textLength() == before.size() + 23 * lines && cursor &&
                               cursor->shape() == Qt::WaitCursor;
            f.main->menuItem(QStringLiteral("mnuEditUndo"))->trigger();
            return whole && answer->text() == before ? spent : -1;
        };
        paste(10000); // the fonts' first use is not the paste's cost
        const qint64 small = paste(10000);
        const qint64 large = paste(50000);
        QVERIFY(small > 0 && large > 0);
        QVERIFY2(large < 10 * small,
                 qPrintable(QStringLiteral("%1 ms, %2 ms").arg(small).arg(large)));
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        f.form()->CancelChange(true);
    }
};

QTEST_MAIN(TestUndoWindow)
#include "editor_undo_window.moc"
