/*
 * Tests for the main MDI window, run after initTestCase has registered the hosted controls into a
 * registry file inside a temporary folder. Most tests build their own temporary data root and
 * FrmMain, call MDIForm_Load and then check one behaviour: panel properties, load-time contents,
 * the background picture, the quit question, caption colours, docking, or the open-database
 * dialog. A ScriptedPrompter is created before the window where a test needs it; it supplies the
 * answers to questions and records each call for checking. The stub children stand in for record
 * windows that refuse or put off a close, which shapes what main.close() returns.
 */
#include "kb/frmmain.h"
#include "kb/kbglobals.h"
#include "kb/kbstore.h"
#include "platform/base/colors.h"
#include "platform/controls/controlhost.h"
#include "platform/db/dbdatabase.h"
#include "platform/db/dbengine.h"
#include "scriptedprompter.h"
#include "shell/shellglobals.h"
#include "shell/shellspeech.h"
#include "testsupport.h"
#include "winsvc/closeguard.h"
#include "winsvc/msubclass.h"

#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// A voice that says nothing, to see whether the speech object is still there.
class QuietSpeech : public SpeechService
{
public:
    // Every call does nothing; the tests only check whether SpeechEngine is still set.
    void speak(const QString &) override {}
    void stop() override {}
    bool isSpeaking() const override { return false; }
};

// A child that refuses to close while it holds unsaved text, as a record window does.
class StubbornChild : public QWidget
{
public:
    // While true, closeEvent ignores the event, so main.close() returns false and the quit stops.
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A child that puts its close off while its work runs (a transfer it stops first) and then
// closes its frame itself; once settled it closes as a stubborn child does.
class SettlingChild : public StubbornChild
{
public:
    // Starts true, so the first close is always put off.
    bool busy = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Settled: the guard is dropped before deciding as a stubborn child would, so a second
        // quit is not held back.
        if (!busy) {
            m_guard.dropClose();
            StubbornChild::closeEvent(event);
            return;
        }
        // The event is ignored now; 50 ms later busy is cleared and the frame (the QMdiSubWindow
        // parent) is closed again, which reaches the settled branch.
        m_guard.deferClose();
        event->ignore();
        QTimer::singleShot(50, this, [this] {
            busy = false;
            parentWidget()->close();
        });
    }

private:
    // Built from an empty callable and this child; deferClose and dropClose are its only uses
    // here.
    CloseGuard m_guard{[] {}, this};
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must be set before registerControls, so every run registers into a fresh file that
        // m_registry keeps for the whole test object's life.
        qputenv("MARLUX_CONTROL_REGISTRY", (m_registry.path() + "/controls.ini").toUtf8());
        ControlHost::instance().setLibraryFolder(TestSupport::buildDir() + QStringLiteral("/bin"));
        // An empty string means success; otherwise the returned text appears as the comparison
        // failure.
        QCOMPARE(ControlHost::instance().registerControls(), QString());
    }

    void hostedControls()
    {
        TestSupport::TempDataRoot root;
        FrmMain main;
        main.MDIForm_Load();
        // None of the four panels has a border.
        for (QWidget *panel : {main.PanelLeft, main.PanelTop, main.PanelHolder, main.PanelMain2}) {
            // The panel's hWnd property refers to the panel itself.
            QCOMPARE(panel->property("hWnd").value<QWidget *>(), panel);
            QCOMPARE(panel->property("BorderStyle").toInt(), 0);
        }
        // The value is in &HBBGGRR order, so blue is FF and red and green are C0: the light blue
        // checked again in activeCaptionReadsAsActive.
        QCOMPARE(main.PanelTop->property("BackColor").toUInt(), 0xFFC0C0u);
        QCOMPARE(main.LabelPicDesc->property("Caption").toString(), QStringLiteral("Marlux"));
    }

    void loadSequence()
    {
        TestSupport::TempDataRoot root;
        FrmMain main;
        QCOMPARE(MainForm, &main);
        main.MDIForm_Load();

        QCOMPARE(main.windowTitle(), QStringLiteral("Marlux"));
        // 34 items running from 8 to 41 matches one item per whole size, with the first one
        // selected.
        QCOMPARE(main.ComboFontSize->count(), 34);
        QCOMPARE(main.ComboFontSize->itemText(0), QStringLiteral("8"));
        QCOMPARE(main.ComboFontSize->itemText(33), QStringLiteral("41"));
        QCOMPARE(main.ComboFontSize->currentText(), QStringLiteral("8"));
        QVERIFY(main.ComboFont->count() > 0);

        QVERIFY(main.StatusPanel1->text().startsWith(QStringLiteral("Welcome : ")));
        QCOMPARE(main.StatusPanel1->text(), QStringLiteral("Welcome : ") + WindowsUserName);
        // The database folder lies under the temporary data root and ends with a slash.
        QCOMPARE(DatabaseFolder, root.path() + QStringLiteral("/Database/"));

        // The captions are compared exactly, spaces included.
        const QStringList tabs = {QStringLiteral("  [Records]   "),
                                  QStringLiteral("   [Search]    "), QStringLiteral("[Data View]")};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(main.SSTabMain->tabText(i), tabs.at(i));

        const QList<QAction *> buttons = main.DBToolbar->actions();
        // Index 4 is checked by object name and tool tip, index 9 by tool tip.
        QCOMPARE(buttons.size(), 10);
        QCOMPARE(buttons.at(4)->objectName(), QStringLiteral("C++"));
        QCOMPARE(buttons.at(4)->toolTip(), QStringLiteral("C++ Language"));
        QCOMPARE(buttons.at(9)->toolTip(), QStringLiteral("My Own Database"));

        // The search combo shows keys in capitals but keeps each key to find its file.
        QCOMPARE(main.ComboSrhDBName->count(), 10);
        QCOMPARE(main.ComboSrhDBName->itemText(2), QStringLiteral("NET WORKING"));
        QCOMPARE(main.ComboSrhDBName->itemData(2).toString(), QStringLiteral("Net Working"));
    }

    void backgroundPicture()
    {
        TestSupport::TempDataRoot root;
        const QString file = root.filePath(QStringLiteral("BackGround/Ombrel.bmp"));
        {
            // The braces destroy each window before the file is checked; each load writes the
            // picture only if it is missing.
            FrmMain main;
            main.MDIForm_Load();
        }
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::remove(file));
        {
            FrmMain main;
            main.MDIForm_Load();
        }
        QVERIFY(QFile::exists(file)); // written again from the resource

        // A picture of the user's own is never replaced.
        QImage own(8, 8, QImage::Format_RGB888);
        own.fill(Qt::red);
        QVERIFY(own.save(file, "BMP"));
        // The user's own bytes are read before the third load, so an exact comparison afterwards
        // shows the file was left alone.
        const QByteArray ownBytes = [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        {
            FrmMain main;
            main.MDIForm_Load();
        }
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), ownBytes);
    }

    void quitQuestion()
    {
        TestSupport::TempDataRoot root;
        ScriptedPrompter prompter;
        FrmMain main;
        main.MDIForm_Load();
        main.show();
        // The database is opened here so the tests can show that a refused quit keeps it open and
        // an accepted one closes it.
        KbStore::createSearchDatabase(root.filePath(QStringLiteral("Open.mdb")));
        auto database = db::DBEngine::OpenDatabase(root.filePath(QStringLiteral("Open.mdb")));
        QVERIFY(database->isOpen());
        auto *first = main.mdiArea()->addSubWindow(new StubbornChild);
        auto *second = main.mdiArea()->addSubWindow(new StubbornChild);
        first->show();
        second->show();

        // Answer No: one prompt is made, close returns false, and both children and the database
        // remain.
        prompter.answer(QStringLiteral("No"));
        QVERIFY(!main.close());
        QCOMPARE(prompter.calls().size(), 1);
        const auto call = prompter.calls().constFirst();
        QCOMPARE(call.prompt, QStringLiteral("Are you sure you want to quit?"));
        // Icon, button set and title are compared as the prompter recorded them.
        QCOMPARE(call.icon, 106);
        QCOMPARE(call.buttonSet, 1);
        QCOMPARE(call.title, QStringLiteral("EXIT"));
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
        QVERIFY(database->isOpen());

        // A child that keeps unsaved work stops the shutdown and nothing else closes.
        SetSpeechEngine(std::make_unique<QuietSpeech>());
        static_cast<StubbornChild *>(second->widget())->refuse = true;
        prompter.answer(QStringLiteral("Yes"));
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        // ...and the window keeps its look (background, menus, tips, flat controls) and voice.
        QVERIFY(MSubClass::IsWatched(main.mdiArea()->viewport()));
        QVERIFY(MSubClass::IsWatched(main.TxtKeyWord));
        QVERIFY(SpeechEngine);

        static_cast<StubbornChild *>(second->widget())->refuse = false;
        prompter.answer(QStringLiteral("Yes"));
        // With nothing refusing, the quit releases speech, closes every database and hides each
        // child.
        QVERIFY(main.close());
        QVERIFY(!SpeechEngine);
        QVERIFY(!database->isOpen());
        QCOMPARE(db::DBEngine::openDatabaseCount(), 0);
        for (QMdiSubWindow *child : main.mdiArea()->subWindowList())
            QVERIFY(!child->isVisible());
        // Closing the box any other way answers No.
        FrmMain again;
        again.show();
        QVERIFY(!again.close());
    }

    // A child still stopping its work when the quit comes: the others go at once. Once it has
    // settled, a child that keeps itself open after all stops the quit; one that has gone ends
    // the program, with no second question.
    void quitWaitsForAChildToSettle()
    {
        TestSupport::TempDataRoot root;
        ScriptedPrompter prompter;
        // A quiet engine is set first so that !SpeechEngine at the end shows the quit released it.
        SetSpeechEngine(std::make_unique<QuietSpeech>());
        FrmMain main;
        main.MDIForm_Load();
        main.show();
        auto *child = new SettlingChild;
        // After settling this child still refuses, so the first quit must finally fail.
        child->refuse = true;
        QPointer<QMdiSubWindow> frame = main.mdiArea()->addSubWindow(child);
        // With delete-on-close, the QPointer becomes null once the frame is actually closed, which
        // the final check relies on.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *other = main.mdiArea()->addSubWindow(new StubbornChild);
        frame->show();
        other->show();
        prompter.answer(QStringLiteral("Yes"));
        // The settling child puts its close off, so close returns false at once while the other
        // child has already gone.
        QVERIFY(!main.close());
        QVERIFY(!other->isVisible());
        QTRY_VERIFY(!child->busy);
        // The extra wait shows that nothing closes the window after the child has settled.
        QTest::qWait(300);
        QVERIFY(main.isVisible());
        QVERIFY(frame->isVisible());
        QVERIFY(SpeechEngine);

        // Second round: the child defers again but accepts once settled, so the window hides by
        // itself a little later.
        child->busy = true;
        child->refuse = false;
        prompter.answer(QStringLiteral("Yes"));
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(!frame);
        // One question per main.close() call, so the deferred close did not ask again.
        QCOMPARE(prompter.calls().size(), 2);
        QVERIFY(!SpeechEngine);
    }

    void quitWaitsForAModalWindow()
    {
        TestSupport::TempDataRoot root;
        ScriptedPrompter prompter;
        FrmMain main;
        main.MDIForm_Load();
        main.show();
        // A quit from the tray while a modal window (a compaction, a question) runs its loop.
        QDialog work(&main);
        bool closed = true;
        // A zero timer fires inside work.exec(), so the close happens while the modal loop is
        // running.
        QTimer::singleShot(0, &work, [&] {
            prompter.answer(QStringLiteral("Yes"));
            closed = main.close();
            // Ends the modal loop so exec returns and the checks run.
            work.reject();
        });
        work.exec();
        QVERIFY(!closed);
        QVERIFY(main.isVisible());
        QCOMPARE(prompter.prompts(), QStringList{QStringLiteral(
                                         "Please finish with the open window first, then quit.")});
    }

    // The active child's caption bar is drawn in the caption colour with dark text and dark
    // buttons; the other children's bars stay grey, their text as dark.
    void activeCaptionReadsAsActive()
    {
        TestSupport::TempDataRoot root;
        FrmMain main;
        main.MDIForm_Load();
        main.resize(900, 600);
        main.show();
        QMdiSubWindow *first = main.mdiArea()->addSubWindow(new QWidget);
        QMdiSubWindow *second = main.mdiArea()->addSubWindow(new QWidget);
        first->setWindowTitle(QStringLiteral("First"));
        second->setWindowTitle(QStringLiteral("Second"));
        first->show();
        second->show();
        main.mdiArea()->tileSubWindows();
        main.mdiArea()->setActiveSubWindow(second);
        QTRY_COMPARE(main.mdiArea()->activeSubWindow(), second);

        // The bar's most frequent colour, and how many of its pixels are dark (text, glyphs).
        const auto bar = [](QMdiSubWindow *window) {
            const int height =
                window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
            // Only the title-bar strip is grabbed, its height taken from the style.
            const QImage image = window->grab(QRect(0, 0, window->width(), height)).toImage();
            QHash<QRgb, int> counts;
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    ++counts[colour.rgb()];
                    // Lightness below 60 counts as text or button glyph.
                    dark += colour.lightness() < 60 ? 1 : 0;
                }
            // Starting from 0 works because counts.value(0) is 0 when black is absent; on a tie
            // the colour met first in the loop is kept.
            QRgb common = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(common))
                    common = it.key();
            return std::pair{QColor(common), dark};
        };
        const auto [activeColour, activeDark] = bar(second);
        const auto [inactiveColour, inactiveDark] = bar(first);
        // Light blue, as the caption colour &HFFC0C0 is, against a grey.
        QVERIFY2(activeColour.blue() - activeColour.red() > 30, qPrintable(activeColour.name()));
        QVERIFY2(qAbs(inactiveColour.blue() - inactiveColour.red()) < 10,
                 qPrintable(inactiveColour.name()));
        QVERIFY2(
            activeDark >= inactiveDark / 2,
            qPrintable(QStringLiteral("%1 dark pixels, %2").arg(activeDark).arg(inactiveDark)));
        // More than 20 dark pixels means the active caption text was drawn at all.
        QVERIFY(activeDark > 20);
    }

    void leftPanelDocking()
    {
        TestSupport::TempDataRoot root;
        FrmMain main;
        main.resize(1000, 700);
        main.MDIForm_Load();
        main.show();
        QDockWidget *panel = main.PanelLeftDock;
        QTabBar *tabs = main.SSTabMain->tabBar();
        // The panel is on the right once its x lies past the MDI area's x.
        const auto onTheRight = [&] { return panel->x() > main.mdiArea()->x(); };
        // Both sides keep the width the panel starts with (every tab whole), and one the bar set.
        for (const bool byBar : {false, true}) {
            // The first pass keeps the starting width; the second sets it through
            // LeftPanelDropped, whose twip result is converted to pixels.
            const int width = byBar ? Twips::toPixels(main.LeftPanelDropped(360)) : panel->width();
            QTRY_COMPARE(panel->width(), width);
            const int half = main.mdiArea()->width() / 2;
            // A drop at exactly half the MDI width docks right and half - 1 docks left, so the
            // boundary is that midpoint.
            main.MDIForm_DragDrop(half);
            QCOMPARE(main.dockWidgetArea(panel), Qt::RightDockWidgetArea);
            QVERIFY(main.PicSlider->isHidden());
            QTRY_VERIFY(onTheRight());
            QCOMPARE(panel->width(), width);
            // The tab bar is at least its size hint, so every tab is whole after the move.
            QVERIFY(tabs->width() >= tabs->sizeHint().width());
            main.MDIForm_DragDrop(half - 1);
            QCOMPARE(main.dockWidgetArea(panel), Qt::LeftDockWidgetArea);
            QTRY_VERIFY(!onTheRight());
            QCOMPARE(panel->width(), width);
        }
    }

    void doubleClickOnTheBackgroundOpensADatabase()
    {
        TestSupport::TempDataRoot root;
        ScriptedPrompter prompter;
        FrmMain main;
        main.resize(800, 600);
        main.show();
        QWidget *background = main.mdiArea()->viewport();
        // The centre of the background viewport, with its global position also given to the event.
        const QPointF at(background->width() / 2.0, background->height() / 2.0);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, background->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The dialog is cancelled, so only the call itself is recorded and nothing is opened.
        prompter.cancel();
        QCoreApplication::sendEvent(background, &twice);
        QCOMPARE(prompter.calls().size(), 1);
        QCOMPARE(prompter.calls().first().kind, QStringLiteral("open"));
        QCOMPARE(prompter.calls().first().title, QStringLiteral("Choose Database File:"));
        QCOMPARE(prompter.dialogFilters(), QStringList{QStringLiteral("Microsoft Access (*.mdb)")});
    }

private:
    // Lives as long as the test object, so the registry file written in initTestCase stays for
    // every test.
    QTemporaryDir m_registry;
};

QTEST_MAIN(TestMainWindow)
#include "kb_mainwindow.moc"
