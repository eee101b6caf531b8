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

    // A paste costs in proportion to its size, also one that makes the answer taller than the
    // layout's unpaged bound (8.4 million pixels, reached with few lines in a large font), and
    // one Undo takes it away.
    void largePasteTakesItsTimeAndUndoes()
    {
        RecordWindowFixture f;
        FrmRecord *form = f.form();
        RichTextBox *answer = form->RTBAnswer;
        QAction *undo = f.main->menuItem(QStringLiteral("mnuEditUndo"));
        form->AddRec();
        QFont tall = answer->document()->defaultFont();
        tall.setPointSize(150);
        answer->document()->setDefaultFont(tall);
        answer->setFocus();
        const QString before = answer->text();

        bool whole = true;
        bool waiting = true; // the wait cursor shows while the window is held
        const auto paste = [&](int lines) {
            QString text;
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("line %1 of the pasted text\n").arg(i);
            QApplication::clipboard()->setText(text);
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(answer, Qt::Key_V, Qt::ControlModifier);
            const qint64 spent = timer.elapsed();
            const QCursor *cursor = QGuiApplication::overrideCursor();
            waiting = waiting && cursor && cursor->shape() == Qt::WaitCursor;
            whole = whole && answer->textLength() == before.size() + text.size() + lines;
            undo->trigger();
            return std::max<qint64>(spent, 1);
        };
        const int few = 10000;
        paste(few); // the fonts' first use is not the paste's cost
        const qint64 small = paste(few);
        QVERIFY(answer->text() == before); // one Undo took the paste away
        const qint64 large = paste(5 * few);
        QVERIFY(answer->text() == before);
        QVERIFY(whole);
        QVERIFY(waiting);
        QTRY_VERIFY(!QGuiApplication::overrideCursor());
        QVERIFY2(large < 10 * small,
                 qPrintable(QStringLiteral("%1 lines took %2 ms, %3 lines %4 ms")
                                .arg(few)
                                .arg(small)
                                .arg(5 * few)
                                .arg(large)));
        form->CancelChange(true);
    }
};

QTEST_MAIN(TestUndoWindow)
#include "editor_undo_window.moc"
