#include "main_window/frmUploadProgress.h"

#include "widgets/Controls.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

frmUploadProgress::frmUploadProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUploadProgress"));
    setWindowTitle(QStringLiteral("Upload Progress"));
    auto *lay = new QVBoxLayout(this);
    lblWaiting = MakeLabel(this, "lblWaiting");
    lblWaiting->setTextFormat(Qt::PlainText);  // a stored title, an address from the settings
    lblWaiting->setWordWrap(true);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    pb->setAccessibleName(QStringLiteral("Upload Progress"));
    lblInfo = MakeLabel(this, "lblInfo");
    lblInfo->setAlignment(Qt::AlignCenter);
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    lay->addWidget(lblWaiting);
    lay->addWidget(pb);
    lay->addWidget(lblInfo);
    lay->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(640);
    connect(cmdCancel, &QPushButton::clicked, this, &frmUploadProgress::cancel);
}

void frmUploadProgress::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmUploadProgress::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    cmdCancel->setEnabled(false);
    lblInfo->setText(QStringLiteral("Cancelling..."));
    emit cancelRequested();
}

frmUploadProgress::~frmUploadProgress()
{
    MarkFormLoaded(this, false);
}

void frmUploadProgress::start(int movies)
{
    MarkFormLoaded(this, true);
    pb->setRange(0, movies);
    pb->setValue(0);
    // Title and frame only: the upload closes the window when it is done. At its own size,
    // whatever else is maximised.
    QWidget *shown = ShowCentredChildForm(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (!shown)
        shown = this;
    // Escape reaches Cancel at once.
    shown->activateWindow();
    cmdCancel->setFocus();
    // Lets the window paint before the first request.
    QCoreApplication::processEvents();
}

void frmUploadProgress::IncreaseValue()
{
    // The label first: whoever watches the bar reads the label that goes with it.
    const int value = pb->value() + 1;
    lblInfo->setText(QStringLiteral("%1/%2").arg(value).arg(pb->maximum()));
    pb->setValue(value);
}

void frmUploadProgress::Sending(const QString &title, int number, const QString &address)
{
    lblWaiting->setText(QStringLiteral("Sending \"%1\" (movie %2 of %3) to the movie data service at %4...")
                            .arg(title.left(80), QString::number(number), QString::number(pb->maximum()), address));
    // The window grows to show the whole text; it never shrinks during a run.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    if (QLayout *lay = layout())
        lay->activate();
    const QSize want = frame->sizeHint().expandedTo(frame->size());
    if (want != frame->size())
        frame->resize(want);
}

void frmUploadProgress::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}
