#include "QtDialogs.h"

#include "Main.h"
#include "PgnFileFilter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QString>
#include <QWidget>

#include <vector>

namespace {

// The chooser's game-file filter: folders, and names ending in exactly ".pgn".
class PgnProxyModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setActive(bool on)
    {
        active = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (!active)
            return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        return PgnFileFilter::accept(files->filePath(index).toStdString(), files->isDir(index));
    }

private:
    bool active = true;
};

// An application-modal box would keep every other window from the user, the
// window manager's close requests included: Qt drops those, and leaving asked
// for meanwhile would be lost. So the boxes block no window, and while they
// are open this filter gives user input to the innermost box alone; a press
// elsewhere brings that box to the front.
class InputToBox : public QObject {
public:
    // Shown from the constructor until the destructor, innermost last.
    class Scope {
    public:
        explicit Scope(QWidget& box)
        {
            box.setWindowModality(Qt::WindowModal);
            if (boxes().empty())
                QCoreApplication::instance()->installEventFilter(&filter());
            boxes().push_back(&box);
        }
        ~Scope()
        {
            boxes().pop_back();
            if (boxes().empty())
                QCoreApplication::instance()->removeEventFilter(&filter());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        // Events for a native window reach its widgets as events of their own.
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || boxes().empty())
            return false;
        // Popups (a completer's list, a combo box's) open only from what has input.
        if (widget->window()->windowType() == Qt::Popup || widget->window()->windowType() == Qt::ToolTip)
            return false;
        QWidget* box = boxes().back();
        for (QWidget* up = widget; up; up = up->parentWidget()) {
            if (up == box)
                return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            box->raise();
            box->activateWindow();
        }
        return true;
    }

private:
    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
    static std::vector<QWidget*>& boxes()
    {
        static std::vector<QWidget*> open;
        return open;
    }
    static InputToBox& filter()
    {
        // Never freed: it may outlive the application object.
        static InputToBox* instance = new InputToBox;
        return *instance;
    }
};

int runBox(QDialog& box)
{
    InputToBox::Scope scope(box);
    return box.exec();
}

std::optional<std::string> chooseFile(const std::string& startFile, bool save)
{
    const QString gameFiles = QString::fromStdString(PgnFileFilter::getDescription()) + " (*)";
    const QString allFiles = QStringLiteral("All files (*)");
    QFileDialog chooser(nullptr);
    // The toolkit's own chooser, so that the filter below applies and the
    // dialog looks the same everywhere.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    // The save action asks about replacing a file itself, once ".pgn" is on
    // the name; the chooser asking too would put the question twice.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    chooser.setNameFilters({ gameFiles, allFiles });
    auto* proxy = new PgnProxyModel(&chooser);
    chooser.setProxyModel(proxy);
    QObject::connect(&chooser, &QFileDialog::filterSelected, proxy,
        [proxy, gameFiles](const QString& filter) { proxy->setActive(filter == gameFiles); });
    if (startFile.empty()) {
        chooser.setDirectory(QDir::currentPath());
    } else {
        QFileInfo start(QString::fromStdString(startFile));
        chooser.setDirectory(start.absoluteDir());
        chooser.selectFile(start.fileName());
    }
    if (runBox(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().front().toStdString();
}

} // namespace

void QtDialogs::showInformation(const std::string& text)
{
    QMessageBox box(QMessageBox::Information, QString(), QString::fromStdString(text), QMessageBox::Ok);
    runBox(box);
}

void QtDialogs::showError(const std::string& text)
{
    QMessageBox box(
        QMessageBox::Critical, QString::fromStdString(Main::title), QString::fromStdString(text), QMessageBox::Ok);
    runBox(box);
}

Dialogs::Answer QtDialogs::askQuestion(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(Main::title), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No);
    // Closing the box counts as No.
    box.setEscapeButton(QMessageBox::No);
    return runBox(box) == QMessageBox::Yes ? Answer::YES : Answer::NO;
}

std::optional<std::string> QtDialogs::chooseOpenFile(const std::string& startFile)
{
    return chooseFile(startFile, false);
}

std::optional<std::string> QtDialogs::chooseSaveFile(const std::string& startFile)
{
    return chooseFile(startFile, true);
}
