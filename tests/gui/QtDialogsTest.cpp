// The window's real dialogs, answered by a timer that finds the modal box.
#include "QtDialogs.h"
#include "GameTestSupport.h"
#include "PgnFileFilter.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs answer on the first modal widget that appears.
void whenModal(std::function<void(QWidget*)> answer)
{
    // The dialog call blocks in an event loop of its own, so this has to be armed before the call.
    // The timer then fires inside that loop and looks for the box every 10 ms.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops before the answer runs, because an answer may itself process events
            // (the chooser's waits 300 ms), and a live timer would answer the same box again.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start(10);
}

TEST(QtDialogs, MessageBoxesShowTheirTextAndAnswer)
{
    QtDialogs dialogs;
    std::string seen;
    // The start values differ from the expected ones, so an answer that never ran cannot pass the
    // checks.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = "unset";
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        seen = box->text().toStdString();
        icon = box->icon();
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    // The call returns only after the box has closed, so the variables captured by reference are
    // filled when the checks read them.
    dialogs.information("I give up");
    EXPECT_EQ(seen, "I give up");
    EXPECT_EQ(icon, QMessageBox::Information);

    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(dialogs.question("Are you sure you want to quit?"), Dialogs::Answer::YES);
    EXPECT_EQ(title.toStdString(), "Morvain v1.51");
    EXPECT_EQ(icon, QMessageBox::Question);

    // Closing the box counts as No.
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.question("File already exists. Do you want to replace it?"), Dialogs::Answer::NO);

    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        icon = box->icon();
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.error("Loading book FAILED");
    // The icon still held Question from the earlier box, so Critical can only come from this one.
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(title.toStdString(), "Morvain v1.51");
}

// While a box is open the other windows take no input, as under an
// application-modal box, but they are not blocked: a close request the window
// manager sends them still reaches them, so that leaving is not lost.
TEST(QtDialogs, WhileABoxIsOpenOnlyTheBoxTakesInputAndOtherWindowsStayUnblocked)
{
    QtDialogs dialogs;
    QPushButton other("other");
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    // This starts at a value other than the expected one, so WindowModal below must have been read
    // from the box.
    Qt::WindowModality modality = Qt::ApplicationModal;
    whenModal([&](QWidget* modal) {
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::keyClick(&other, Qt::Key_Space);
        modality = modal->windowModality();
        // Return presses the box's default button. Without it the call to information would not
        // come back.
        QTest::keyClick(modal, Qt::Key_Return);
    });
    dialogs.information("Quick analyse depth = 11");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The same click now counts, which shows that the zero above was the open box's doing and not
    // a button that cannot be clicked.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The names the chooser's file list shows.
QStringList shownNames(QFileDialog* chooser)
{
    QStringList names;
    for (QAbstractItemView* view : chooser->findChildren<QAbstractItemView*>()) {
        // A QFileDialog holds several item views, such as the side bar and the detail view. Only
        // this one is read, so that no name is listed twice.
        if (view->objectName() != "listView")
            continue;
        QAbstractItemModel* model = view->model();
        // The rows are counted below the view's root, the folder on show, and not from the top of
        // the model.
        QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
    }
    // Sorting makes the comparison independent of the chooser's own order.
    names.sort();
    return names;
}

TEST(QtDialogs, TheFileChooserShowsGameFilesAndFolders)
{
    gametest::InWorkDir dir;
    // One name should pass. The others have an upper-case extension, another extension, and no
    // extension at all.
    for (const char* name : { "a.pgn", "b.PGN", "c.txt", "pgn" })
        dir.workDir().write(name, "");
    std::filesystem::create_directory(dir.workDir().file("games"));
    QtDialogs dialogs;
    QStringList names;
    QString startName;
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(chooser);
        QTest::qWait(300); // the folder is read in the background
        // The names are taken before the file is accepted, since Return closes the chooser.
        names = shownNames(chooser);
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText("a.pgn");
        QTest::keyClick(name, Qt::Key_Return);
    });
    std::optional<std::string> chosen = dialogs.openFileName("");
    ASSERT_TRUE(chosen);
    // The bare name typed in comes back as a full path.
    EXPECT_EQ(*chosen, dir.workDir().file("a.pgn"));
    EXPECT_EQ(names, QStringList({ "a.pgn", "games" }));

    // A save starts at the file chosen last; cancelling gives nothing.
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        // With nothing selected, value(0) gives an empty string, so the check below fails instead
        // of reading past the end of the list.
        startName = chooser->selectedFiles().value(0);
        chooser->reject();
    });
    EXPECT_FALSE(dialogs.saveFileName(dir.workDir().file("games/next")));
    EXPECT_EQ(startName.toStdString(), dir.workDir().file("games/next"));
}

// A name that exists, typed with its ending or picked in the list, is
// handed back at once: the replace question is the program's, asked once.
TEST(QtDialogs, TheSaveChooserLeavesTheReplaceQuestionToTheProgram)
{
    gametest::InWorkDir dir;
    dir.workDir().write("a.pgn", "");
    QtDialogs dialogs;
    std::vector<std::string> questions;
    whenModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(chooser);
        // Answers a question of the toolkit's own, should it ask one.
        auto* watcher = new QTimer(chooser);
        QObject::connect(watcher, &QTimer::timeout, [&questions] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                questions.push_back(box->text().toStdString());
                box->button(QMessageBox::Yes)->click();
            }
        });
        watcher->start(10);
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText("a.pgn");
        QTest::keyClick(name, Qt::Key_Return);
    });
    std::optional<std::string> chosen = dialogs.saveFileName("");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir.workDir().file("a.pgn"));
    EXPECT_EQ(questions, std::vector<std::string> {});
}

TEST(PgnFileFilter, ExtensionsAndAcceptedNames)
{
    EXPECT_EQ(PgnFileFilter::getDescription(), "Game files (pgn)");
    EXPECT_EQ(PgnFileFilter::fileExtension("game.pgn"), "pgn");
    // The last dot decides, and the letter case is kept.
    EXPECT_EQ(PgnFileFilter::fileExtension("my.game.PGN"), "PGN");
    // A trailing dot gives an empty extension, while a name without a dot gives none.
    EXPECT_EQ(PgnFileFilter::fileExtension("game."), "");
    EXPECT_EQ(PgnFileFilter::fileExtension("game"), std::nullopt);
    EXPECT_TRUE(PgnFileFilter::accept("/tmp/x/game.pgn", false));
    // The match is case-sensitive, which is why b.PGN is absent from the chooser's list above.
    EXPECT_FALSE(PgnFileFilter::accept("/tmp/x/game.PGN", false));
    // A dot in a folder's name does not count: the file here is "game", which has no extension.
    EXPECT_FALSE(PgnFileFilter::accept("/tmp/x.pgn/game", false));
    EXPECT_TRUE(PgnFileFilter::accept("/tmp/x/folder", true));
}

} // namespace
