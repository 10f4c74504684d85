/*
 * Edits a text file of one entry per line through a list. Form_Load reads the file into the list,
 * or creates an empty file if there is none. Add and Remove change the list alone; the file is
 * replaced as a whole by cmdSave_Click, which closes the window once the write has succeeded. Two
 * values from loading decide whether Save may write: m_notReadWhole forbids it, and m_readStamp
 * shows whether the file has changed since, in which case the user is asked.
 */
#include "main_window/frmDesiredChanges.h"

#include "core/Globals.h"
#include "core/RunLog.h"
#include "widgets/Controls.h"
#include "widgets/WindowRoutines.h"
#include "main_window/Forms.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString kForm = QStringLiteral("frmDesiredChanges");
// Turns null by itself when the window is deleted on closing, so it never points to a window that
// is gone.
QPointer<frmDesiredChanges> g_desired;

QString desiredFile()
{
    return platform::appPath(QStringLiteral("Desired.txt"));
}

// What the file holds, to tell at Save whether another window or program changed it since
// it was read.
QByteArray fileStamp(const QString &file)
{
    // A readable file gives the 32 bytes of its SHA-256 digest, any other the read result's number
    // as text. The two can't be equal, so a file that appears, vanishes or becomes unreadable
    // counts as changed, while one rewritten with the same bytes does not.
    QByteArray data;
    const auto read = platform::readRegularFile(file, platform::ReadLimits{kLargestEntryFile, false, false, true}, &data);
    if (read != platform::ReadResult::Ok)
        return QByteArray::number(int(read));
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// The file holds one entry per line, so line breaks typed into an entry become blanks.
QString entryOf(const QString &typed)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    QString s = typed;
    // A run of breaks becomes a single blank: "a", two line breaks and "b" give "a b". Text of
    // nothing but breaks and blanks comes out empty.
    s.replace(breaks, QStringLiteral(" "));
    return s.trimmed();
}

} // namespace

frmDesiredChanges::frmDesiredChanges(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose, true);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    lstExisting = new QListWidget(this);
    lstExisting->setObjectName(QStringLiteral("lstExisting"));
    lstExisting->setSelectionMode(QAbstractItemView::SingleSelection);
    // No label shows for the list or the box.
    lstExisting->setAccessibleName(QStringLiteral("Desired changes"));
    txtChange = new QPlainTextEdit(this);
    txtChange->setObjectName(QStringLiteral("txtChange"));
    txtChange->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of typing a tab into the entry.
    txtChange->setTabChangesFocus(true);
    txtChange->setAccessibleName(QStringLiteral("New change"));
    cmdAdd = MakeButton(this, "cmdAdd", QStringLiteral("Add"));
    cmdRemove = MakeButton(this, "cmdRemove", QStringLiteral("Remove"));
    cmdSave = MakeButton(this, "cmdSave", QStringLiteral("Save"));
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"));
    // Both buttons start disabled because the box is empty and nothing is selected; the handlers
    // connected below enable them.
    cmdAdd->setEnabled(false);
    cmdRemove->setEnabled(false);

    auto *side = new QVBoxLayout;
    side->setSpacing(px(300));
    side->addWidget(cmdRemove);
    side->addWidget(cmdAdd);
    side->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(px(75), px(75), px(150), px(150));
    grid->setHorizontalSpacing(px(75));
    grid->setVerticalSpacing(px(75));
    grid->addWidget(lstExisting, 0, 0, 1, 2);
    grid->addWidget(txtChange, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    connect(txtChange, &QPlainTextEdit::textChanged, this, [this] { txtChange_Change(); });
    connect(lstExisting, &QListWidget::itemSelectionChanged, this,
            [this] { cmdRemove->setEnabled(!lstExisting->selectedItems().isEmpty()); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseChildForm(this); });
    // The filter sees Enter before the text box can take it as a line break.
    txtChange->installEventFilter(this);
    lstExisting->installEventFilter(this);

    Form_Load();
}

frmDesiredChanges::~frmDesiredChanges() = default;

void frmDesiredChanges::Form_Load()
{
    Working(true);
    SetMinimumWindowSize(this, 7755, 4965);
    SetHelpContext(this, 1004);
    setWindowTitle(FormCaption(5));
    cmdAdd->setText(ButtonCaption(3));
    cmdRemove->setText(ButtonCaption(5));
    cmdSave->setText(ButtonCaption(7));
    cmdCancel->setText(ButtonCaption(2));
    SetupForm(this);
    MarkFormLoaded(this, true);

    const QString file = desiredFile();
    m_notReadWhole.clear();
    if (QFileInfo::exists(file)) {
        // The stamp is taken before the lines are read. If the file changes between the two steps,
        // the stamp is the older one and Save asks; taken afterwards, it would hide entries this
        // list never got.
        m_readStamp = fileStamp(file);
        QStringList lines;
        bool cut = false;
        if (!platform::readLines(file, lines, kLongestEntryLine, kLargestEntryFile, &cut)) {
            // The window opens with an empty list, and this text keeps Save from replacing the
            // unread entries with it.
            m_notReadWhole = QStringLiteral("\"%1\" could not be read.").arg(file);
            RecordLog(kForm, QStringLiteral("Form_Load"), m_notReadWhole, LogLevel::Error);
        } else {
            // Added in one call: one by one, a file of 1 MB of empty lines took seconds.
            for (QString &line : lines)
                line = line.trimmed();
            // Empty lines stay in the list as empty entries and are written back on Save, though
            // Add accepts none.
            lstExisting->addItems(lines);
        }
        if (cut) {
            // Saved, the list would replace the whole file with its beginning.
            m_notReadWhole = QStringLiteral("\"%1\" is larger than this window reads (%2): only its beginning is shown, "
                                            "and Save does not replace the file.")
                                 .arg(file, EntryFileLimitText());
            RecordLog(kForm, QStringLiteral("Form_Load"), m_notReadWhole, LogLevel::Warning);
            Working(false);
            platform::MessageBox::show(m_notReadWhole, QStringLiteral("Vondrel - Desired Changes"),
                                       platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        }
    } else {
        if (!platform::writeLines(file, {}))
            RecordLog(kForm, QStringLiteral("Form_Load"), QStringLiteral("\"%1\" could not be created.").arg(file), LogLevel::Error);
        // Taken even if the file could not be created: the stamp then holds the failed read's
        // result. Save may still try to write, and asks first if someone has created the file
        // meanwhile.
        m_readStamp = fileStamp(file);
    }
    Working(false);
}

void frmDesiredChanges::txtChange_Change()
{
    // Tests the cleaned entry and not the raw text, so blanks or line breaks alone don't enable
    // Add.
    cmdAdd->setEnabled(!entryOf(txtChange->toPlainText()).isEmpty());
}

void frmDesiredChanges::cmdAdd_Click()
{
    const QString entry = entryOf(txtChange->toPlainText());
    if (!entry.isEmpty()) {
        // The entry goes to the end of the list, and one that is already there is added again.
        lstExisting->addItem(entry);
        txtChange->clear();
    }
    cmdAdd->setEnabled(false);
}

void frmDesiredChanges::cmdRemove_Click()
{
    // Goes from the end because taking an item moves the later ones up: with row 2 gone, the old
    // row 3 is row 2. takeItem gives the item to the caller, who must delete it.
    for (int i = lstExisting->count() - 1; i >= 0; --i)
        if (lstExisting->item(i)->isSelected())
            delete lstExisting->takeItem(i);
}

void frmDesiredChanges::cmdSave_Click()
{
    QStringList entries;
    entries.reserve(lstExisting->count());
    for (int i = 0; i < lstExisting->count(); ++i)
        entries << lstExisting->item(i)->text();
    const QString file = desiredFile();
    // This comes before the question below, because no answer may allow a list that is known to be
    // incomplete to replace the file.
    if (!m_notReadWhole.isEmpty()) {
        // What the window could not read would be lost: the file stays as it is, and the
        // window with its entries.
        const QString why = QStringLiteral("%1 Save does not replace a file it could not read whole.").arg(m_notReadWhole);
        RecordLog(kForm, QStringLiteral("cmdSave_Click"), why, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("Error: ") + why, QStringLiteral("Vondrel - Save Error"),
                                   platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        return;
    }
    if (fileStamp(file) != m_readStamp) {
        // Another window or program saved it meanwhile: replaced unasked, its entries would be lost.
        const QString q = QStringLiteral("\"%1\" was changed by another program since this window read it. "
                                         "Replace it with the entries in this window?")
                              .arg(file);
        // With any answer but Yes the window stays open and m_readStamp stays as it was, so the
        // next Save asks again.
        if (platform::MessageBox::show(q, QStringLiteral("Vondrel - Desired Changes"), platform::MsgIcon::Question,
                                       platform::MsgButtons::YesNo, this) != platform::MsgAnswer::Yes)
            return;
    }
    if (!platform::writeLines(file, entries)) {
        // The window stays open with its entries, so nothing typed is lost.
        const QString why = QStringLiteral("\"%1\" could not be written.").arg(file);
        RecordLog(kForm, QStringLiteral("cmdSave_Click"), why, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("Error: ") + why, QStringLiteral("Vondrel - Save Error"),
                                   platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        return;
    }
    CloseChildForm(this);
}

void frmDesiredChanges::closeEvent(QCloseEvent *e)
{
    // Closing doesn't ask about unsaved entries; they go with the window.
    MarkFormLoaded(this, false);
    e->accept();
}

void frmDesiredChanges::keyPressEvent(QKeyEvent *e)
{
    // A plain QWidget doesn't close on Escape as a QDialog does, so the key is passed to Cancel
    // here.
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool frmDesiredChanges::eventFilter(QObject *watched, QEvent *event)
{
    // Add is the default button while it is enabled: Enter presses it.
    if (event->type() == QEvent::KeyPress && (watched == txtChange || watched == lstExisting)) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // While Add is disabled the key goes on to the widget, so Enter in an empty box starts a
        // new line. Once the box holds an entry, Enter adds it, with Shift held too, and returning
        // true keeps the line break out of the box.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && cmdAdd->isEnabled()) {
            cmdAdd->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString EntryFileLimitText()
{
    // The division drops any part of a megabyte: 1,572,864 bytes would show as 1 MB. The line
    // length gets the digit grouping of the user's locale.
    return QStringLiteral("%1 MB, lines of up to %2 characters")
        .arg(kLargestEntryFile / (1024 * 1024))
        .arg(QLocale().toString(qlonglong(kLongestEntryLine)));
}

void ShowDesiredChanges()
{
    ShowSingleForm(g_desired);
}
