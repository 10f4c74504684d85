#include "main_window/frmUploadProgress.h"

#include "widgets/MainFrame.h"
#include "widgets/OpenWindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QVBoxLayout>

frmUploadProgress::frmUploadProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUploadProgress"));
    setWindowTitle(QStringLiteral("Upload Progress"));
    auto *lay = new QVBoxLayout(this);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setTextVisible(false);
    pb->setAccessibleName(QStringLiteral("Upload Progress"));
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    lay->addWidget(pb);
    lay->addWidget(lblInfo);
    setMinimumWidth(300);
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
    QWidget *shown = this;
    if (QMdiArea *area = MainWindowArea()) {
        // Title and frame only: the upload closes the window when it is done.
        QMdiSubWindow *sub = area->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->adjustSize();
        sub->move((area->width() - sub->width()) / 2, (area->height() - sub->height()) / 2);
        shown = sub;
    }
    shown->show();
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

void frmUploadProgress::closeEvent(QCloseEvent *e)
{
    MarkFormLoaded(this, false);
    e->accept();
}
