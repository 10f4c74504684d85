// The movie between the catalogue and the record editor: loading it into the controls,
// handing it to the store (RecordStore), and taking in what a lookup found.
#include "movie_editor/frmAddMovie.h"

#include "catalog/ChangeCounter.h"
#include "catalog/Loans.h"
#include "catalog/LookupLists.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "catalog/MovieStoreSteps.h"
#include "catalog/Schema.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "movie_editor/CoverFiles.h"
#include "movie_editor/EditorRules.h"
#include "movie_editor/PeopleList.h"
#include "movie_editor/RecordForm.h"
#include "movie_editor/RecordStore.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "widgets/WindowRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <exception>
#include <stdexcept>

using catalog::MovieRecord;
using editor::Field;
using editor::FieldRow;
using editor::kEditorName;
using editor::Value;
using editor::kStatusBorrowed;
using editor::kStatusInLibrary;
using platform::MessageBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

QString chooseImageFile(QWidget *parent, const QString &folder)
{
    // Every picture format the windows show. A folder that is not there would be typed in as
    // a file name: the dialog then starts in its own default folder.
    return platform::FileChooser::openFile(
        parent, QStringLiteral("Select Image to display"), QFileInfo(folder).isDir() ? folder : QString(),
        QStringLiteral("Graphics (Standard Web) (*.png *.webp *.jpg *.jpeg *.gif *.bmp);;All Files (*)"));
}

} // namespace

void frmAddMovie::reportLoadError(const QString &text)
{
    RecordLog(kEditorName, QStringLiteral("LoadEntriesFromDB"), text, LogLevel::Error);
    MessageBox::show(QStringLiteral("Error: ") + text + QStringLiteral(" has been logged."),
                     QStringLiteral("Vondrel - Error"), MsgIcon::Exclamation, MsgButtons::Ok, this);
}

void frmAddMovie::LoadEntriesFromDB(const QString &Title, qint32 ID)
{
    m_commands.cmdBorrowed->hide();
    setWindowTitle(FormCaption(3));
    // Until the movie is found the hand-back has nothing to carry: never the last movie's title.
    m_storedTitle.clear();
    m_storedStatus.reset();
    m_importedTitle.clear();
    m_statusWatch->stop();
    // Taken before the movie is read: a change in between is seen on the watch's first round.
    const auto mark = catalog::ReadChangeMark(G().CatalogConnectString);
    m_seenChanges = mark.ok() ? mark.value.text() : QString();
    const auto read = catalog::LoadMovie(G().CatalogConnectString, ID);
    if (!read.ok()) {
        reportLoadError(read.error);
        return;
    }
    if (!read.value) {
        const MsgAnswer a =
            MessageBox::show(QStringLiteral("Couldn't find the title... Close the form?"),
                             QStringLiteral("Vondrel - Can't edit"), MsgIcon::Information, MsgButtons::YesNo, this);
        Q_UNUSED(Title);
        if (a == MsgAnswer::Yes)
            closeForm();
        else
            setEditMode(false);
        return;
    }
    // A movie loaded into a busy editor replaces its cast and crew.
    m_cast->clearEntries();
    m_crew->clearEntries();

    const MovieRecord &m = *read.value;
    m_movieID = m.ID;
    setEditMode(true);
    QStringList errors;
    editor::RecordForm(m_fields, *m_cast, *m_crew).show(m, errors);
    WasBorrowed = m_fields.combo(Field::Status)->currentIndex() == kStatusBorrowed;
    LoadedTitle = m_fields.line(Field::Title)->text().trimmed();
    m_loadedFrontCover = m_fields.line(Field::FrontCover)->text();
    m_loadedBackCover = m_fields.line(Field::BackCover)->text();
    m_storedTitle = m.Title.value_or(QString());
    m_storedStatus = m.Status;
    m_boxStatus = m.Status;
    m_boxPosition = m_fields.combo(Field::Status)->currentIndex();
    for (const QString &e : errors)
        reportLoadError(e);
    m_statusWatch->start();
}

bool frmAddMovie::statusBoxLeftAsShown() const
{
    return m_fields.combo(Field::Status)->currentIndex() == m_boxPosition;
}

void frmAddMovie::showStoredStatus(const std::optional<catalog::MovieStatus> &status)
{
    m_boxStatus = status;
    m_boxPosition = editor::StatusPosition(status);
    m_fields.combo(Field::Status)->setCurrentIndex(m_boxPosition);
    WasBorrowed = m_boxPosition == kStatusBorrowed;
}

void frmAddMovie::FollowStoredStatus()
{
    if (!m_editMode || m_movieID <= 0 || !isVisible())
        return;
    // The counter tells whether anything changed at all; a catalogue without a whole counter
    // has its movie read every round.
    const auto mark = catalog::ReadChangeMark(G().CatalogConnectString);
    if (mark.ok() && mark.value.text() == m_seenChanges)
        return;
    const auto state = catalog::ReadMovieState(G().CatalogConnectString, m_movieID);
    // Not read (a busy catalogue): tried again on the next round. Deleted: the store says so.
    if (!state.ok() || !state.value.found)
        return;
    m_seenChanges = mark.ok() ? mark.value.text() : QString();
    m_storedStatus = state.value.status;
    // The user's own choice in the box stays; the store asks about it.
    if (state.value.status != m_boxStatus && statusBoxLeftAsShown())
        showStoredStatus(state.value.status);
}

void frmAddMovie::OpenOnMovie(const MovieRef &movie)
{
    Key = movie.key;
    ReloadTreeViewOnExit = true;
    LoadEntriesFromDB(movie.title, movie.id);
}

void frmAddMovie::cmdStore_Press()
{
    // Store takes no focus: the box still being typed in (title, year, hours) is checked as
    // part of the store. A year answered No keeps the focus there and stores nothing.
    if (QWidget *box = focusWidget(); box && !leaveField(box)) {
        m_fields.line(Field::YearReleased)->setFocus();
        m_fields.line(Field::YearReleased)->selectAll();
        return;
    }
    StoreUpdateMovie();
}

void frmAddMovie::StoreUpdateMovie()
{
    editor::RecordStore(*this).run();
}

QString frmAddMovie::boxName(const QWidget *box, const QString &fallback) const
{
    // The field as its label names it ("&Studio:" -> "studio").
    for (const QLabel *label : findChildren<QLabel *>())
        if (box && label->buddy() == box) {
            QString text = label->text();
            text.remove(QLatin1Char('&'));
            while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            if (!text.isEmpty())
                return text.toLower();
        }
    return fallback;
}

// --- covers, web links, lookups ------------------------------------------------------------

QString frmAddMovie::GetPicturesFolder()
{
    // Only a folder that exists; none is the dialog's own default.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void frmAddMovie::BrowseForImage(QLineEdit *box)
{
    const QString path = chooseImageFile(this, LastPictureFolder);
    if (!path.isEmpty())
        box->setText(QDir::toNativeSeparators(path));
    LastPictureFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void frmAddMovie::cmdGotoWebsite_Click()
{
    openWebPage(m_fields.line(Field::Website)->text().trimmed());
}

void frmAddMovie::cmdIMDb_Press()
{
    const QString title = m_fields.line(Field::Title)->text().trimmed();
    MovieSiteQuery q{title, title.isEmpty() ? MovieSiteKind::HomePage : MovieSiteKind::TitleSearch};
    openMovieSite(q);
}

void frmAddMovie::cmdSearchLocal_Press()
{
    runLookup(false);
}

void frmAddMovie::cmdSearchOnline_Press()
{
    runLookup(true);
}

void frmAddMovie::runLookup(bool online)
{
    // A second lookup while one runs (its choice window is open) does nothing.
    if (m_lookupRunning)
        return;
    m_lookupRunning = true;
    const QString procedure = online ? QStringLiteral("cmdSearchOnline") : QStringLiteral("cmdSearchLocal");
    try {
        // A cancelled upload, or one that found no service, ends the whole online lookup: it
        // has said why, and the lookup would only wait and fail alike.
        const bool goOn = !online || uploadMovies();
        const QString title = m_fields.line(Field::Title)->text().trimmed();
        const QString upc = m_fields.line(Field::UPC)->text().trimmed();
        if (goOn && (!title.isEmpty() || !upc.isEmpty())) {
            LookupResult = online ? retrieveData(title, upc) : searchLocal(title, upc);
            SetFormResults();
        }
    }
    catch (const std::exception &e) {
        RecordLog(kEditorName, procedure, QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
    m_lookupRunning = false;
}

void frmAddMovie::SetFormResults()
{
    const MovieData &r = LookupResult;
    if (r.theTitle.isEmpty())
        return;
    // A field that cannot be taken is skipped, logged and named once at the end; the others
    // are copied.
    QStringList notTaken;
    const auto skipped = [&notTaken](const QString &what, const QString &value, const QString &why = QString()) {
        RecordLog(kEditorName, QStringLiteral("SetFormResults"),
                  QStringLiteral("The looked-up %1 \"%2\" was not taken.").arg(what, value), LogLevel::Warning);
        notTaken << QStringLiteral("the %1 \"%2\"").arg(what, value) + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
    };
    m_fields.line(Field::Title)->setText(r.theTitle);
    m_importedTitle = m_fields.line(Field::Title)->text().trimmed();
    // A movie without a year leaves none of the movie shown before.
    const QString year = r.theYearReleased.trimmed();
    if (year.isEmpty())
        m_fields.line(Field::YearReleased)->clear();
    else if (year.size() == 4 && editor::NormalizeYear(year))
        m_fields.line(Field::YearReleased)->setText(year);
    else
        skipped(QStringLiteral("year"), year);
    if (!r.theRunningTime.trimmed().isEmpty()) {
        if (const auto rt = editor::ParseRunningTime(r.theRunningTime)) {
            m_fields.line(Field::Hours)->setText(rt->Hours);
            m_fields.line(Field::Minutes)->setText(editor::PlainNumber(rt->Minutes));
            m_fields.line(Field::RunningTime)->setText(rt->Text);
        }
        else {
            skipped(QStringLiteral("running time"), r.theRunningTime);
        }
    }
    m_fields.line(Field::UPC)->setText(r.theUPC);
    m_fields.plain(Field::Plot)->setPlainText(r.thePlot);
    m_fields.check(Field::CloseCaptioning)->setChecked(r.CloseCaptioning);
    m_fields.check(Field::Color)->setChecked(r.InColor);
    m_fields.check(Field::SubTitles)->setChecked(r.SubTitles);
    for (const PositionBreakdown &a : r.theActors)
        if (!a.theName.trimmed().isEmpty())
            m_cast->append(a.theName, a.thePosition);
    // A position longer than its list and the crew's column take is refused whole, with its
    // entry, as a list value is: a cut one would join the list half-written.
    const int longestPosition = std::min(editor::ListValueLength(QStringLiteral("PeoplePositionList")),
                                         ::TextColumnSize(QStringLiteral("PeopleList"), QStringLiteral("Position")));
    const QString jobFunction = boxName(cboJobFunction, QStringLiteral("job function"));
    for (const PositionBreakdown &p : r.thePeople) {
        if (p.theName.trimmed().isEmpty())
            continue;
        // A position the list lacks joins it only when the movie is stored, so a cancelled
        // lookup leaves the list as it was.
        QString position = p.thePosition.trimmed();
        if (position.isEmpty()) {
            skipped(QStringLiteral("crew entry"), p.theName, QStringLiteral("no %1").arg(jobFunction));
            continue;
        }
        if (longestPosition > 0 && position.size() > longestPosition) {
            skipped(QStringLiteral("crew entry"), p.theName,
                    QStringLiteral("its %1 \"%2\" is longer than the %3 characters the list takes")
                        .arg(jobFunction, position, QString::number(longestPosition)));
            continue;
        }
        if (const int k = editor::ExactIndex(cboJobFunction, position); k >= 0)
            position = cboJobFunction->itemText(k);
        m_crew->append(p.theName, position);
    }
    for (const FieldRow &row : editor::FieldTable()) {
        if (!row.found)
            continue;
        QComboBox *combo = m_fields.combo(row.field);
        if (const QString why = AddIfNotExist(combo, r.*row.found, QLatin1String(row.list)); !why.isEmpty())
            notTaken << QStringLiteral("the %1 \"%2\" (%3)").arg(boxName(combo, QLatin1String(row.list)), r.*row.found, why);
    }
    if (!notTaken.isEmpty())
        MessageBox::show(QStringLiteral("The movie was taken without these looked-up values:\n\n") +
                             notTaken.join(QLatin1Char('\n')) +
                             QStringLiteral("\n\nYou can enter them by hand, shortened where they are too long."),
                         QStringLiteral("Vondrel - Values Not Taken"), MsgIcon::Information, MsgButtons::Ok, this);
}
