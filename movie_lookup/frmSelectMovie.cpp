/*
 * Lists the titles of the found movies in a fixed-size dialog, shows title, year and up to three
 * actors of the current one, and gives back the position picked. The constructor builds and fills
 * the window and connects its signals; offerChoice then selects row 0, which fills the details
 * through lstMovies_Click, and waits for the user. The import handler stores the current row and
 * accepts, while a rejected dialog ends with -1. Rows and records share one numbering, so the
 * result indexes the caller's vector directly.
 */
#include "movie_lookup/frmSelectMovie.h"

#include "platform/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

frmSelectMovie::ModalRunner &modalRunner()
{
    // One runner shared by every window, built on first use; while it is empty, offerChoice falls
    // back to exec().
    static frmSelectMovie::ModalRunner r;
    return r;
}

QLabel *detailLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // texts come from outside
    // Long titles are cut at the window's edge instead of widening it.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A twip is 1/1440 inch, so 315 of them come to 21 pixels at 96 dpi. The minimum keeps an
    // emptied label's line in place.
    l->setMinimumHeight(platform::twipsToPixels(315, parent));
    return l;
}

} // namespace

void frmSelectMovie::setModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

// m_found is a reference, not a copy: the caller's vector must outlive the window and keep its
// order, because each selection reads the records again.
frmSelectMovie::frmSelectMovie(const QVector<MovieData> &found, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_found(found)
{
    setObjectName(QStringLiteral("frmSelectMovie"));
    setWindowTitle(QStringLiteral("Select Which Movie to Import"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    setFont(f);

    lstMovies = new QListWidget(this);
    lstMovies->setObjectName(QStringLiteral("lstMovies"));
    lstMovies->setAccessibleName(QStringLiteral("Found movies"));
    // Row n must stay record n, since lstMovies_Click and the returned position both index the
    // records by row.
    lstMovies->setSortingEnabled(false);
    lstMovies->setUniformItemSizes(true);
    lstMovies->setFixedWidth(platform::twipsToPixels(3315, this));

    lblTitle = detailLabel(QStringLiteral("lblTitle"), QStringLiteral("TITLE"), this);
    lblYear = detailLabel(QStringLiteral("lblYear"), QStringLiteral("YEAR"), this);
    for (int i = 0; i < 3; ++i)
        lblActor[i] = detailLabel(QStringLiteral("lblActor%1").arg(i), QStringLiteral("ACTOR%1").arg(i), this);

    cmdImport = new QPushButton(QStringLiteral("Import Data"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter never imports: no button is the default one.
    for (QPushButton *b : {cmdImport, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumSize(platform::twipsToPixels(1215, this), platform::twipsToPixels(540, this));
    }

    auto *details = new QVBoxLayout;
    details->setSpacing(platform::twipsToPixels(60, this));
    details->addWidget(lblTitle);
    details->addWidget(lblYear);
    for (QLabel *l : lblActor)
        details->addWidget(l);
    details->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    buttons->addSpacing(platform::twipsToPixels(585, this));
    details->addLayout(buttons);

    auto *main = new QHBoxLayout(this);
    const int margin = platform::twipsToPixels(75, this);
    main->setContentsMargins(margin, margin, margin, margin);
    main->setSpacing(platform::twipsToPixels(135, this));
    main->addWidget(lstMovies);
    main->addLayout(details, 1);
    setFixedSize(platform::twipsToPixels(9690, this), platform::twipsToPixels(3375, this));

    setTabOrder(lstMovies, cmdImport);
    setTabOrder(cmdImport, cmdCancel);

    // Repainting is held back while the entries go in, so a long result is drawn once.
    lstMovies->setUpdatesEnabled(false);
    for (const MovieData &m : m_found)
        lstMovies->addItem(m.theTitle);
    lstMovies->setUpdatesEnabled(true);

    connect(lstMovies, &QListWidget::currentRowChanged, this, &frmSelectMovie::lstMovies_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmSelectMovie::cmdImport_Click);
    // Escape and closing through the frame reach reject(), which cancels too.
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelectMovie::cmdCancel_Click);
    // accept() does not emit rejected, so the row stored by cmdImport_Click survives an import.
    connect(this, &QDialog::rejected, this, [this] { m_selected = -1; });
}

void frmSelectMovie::lstMovies_Click(int row)
{
    // Qt reports row -1 when no entry is current; the details then keep their last texts.
    if (row < 0 || row >= m_found.size())
        return;
    const MovieData &m = m_found.at(row);
    lblTitle->setText(m.theTitle);
    lblYear->setText(m.theYearReleased);
    // Cleared first so that no name lingers: after a movie with three actors, one with two leaves
    // the third label empty.
    for (QLabel *l : lblActor)
        l->clear();
    // A blank record carries one actor entry with an empty name, which counts as no cast.
    if (!m.theActors.isEmpty() && !m.theActors.first().theName.isEmpty()) {
        for (int i = 0; i < 3 && i < m.theActors.size(); ++i)
            lblActor[i]->setText(m.theActors.at(i).theName);
    }
    // The list's tip names the selected entry, whichever entry the pointer is over.
    lstMovies->setToolTip(lstMovies->item(row)->text());
}

void frmSelectMovie::cmdImport_Click()
{
    // Stored before accept(), so SelectedMovie() is already right when accepted is emitted.
    // Without a current entry this is -1, the same result as cancelling.
    m_selected = lstMovies->currentRow();
    accept();
}

void frmSelectMovie::cmdCancel_Click()
{
    reject();
}

int frmSelectMovie::offerChoice()
{
    // With nothing to choose from, no window appears.
    if (lstMovies->count() == 0)
        return -1;
    lstMovies->setCurrentRow(0);
    // Moving through the list never sets m_selected, so only the import button can turn this -1
    // into a position.
    m_selected = -1;
    // A runner has to press the buttons itself. The result is read from m_selected either way,
    // which is why the code exec() returns is not used.
    if (modalRunner())
        modalRunner()(*this);
    else
        exec();
    return m_selected;
}
