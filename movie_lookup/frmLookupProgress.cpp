#include "movie_lookup/frmLookupProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmLookupProgress::frmLookupProgress(const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLookupProgress"));
    setWindowTitle(QStringLiteral("Online Lookup"));
    setWindowModality(Qt::ApplicationModal);

    lblInfo = new QLabel(text, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setTextFormat(Qt::PlainText);  // the title comes from the user, the address from settings
    lblInfo->setWordWrap(true);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 0);  // busy: the service says nothing about how long it takes
    pb->setTextVisible(false);
    pb->setAccessibleName(QStringLiteral("Lookup progress"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblInfo);
    lay->addWidget(pb);
    lay->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(640);

    connect(cmdCancel, &QPushButton::clicked, this, &frmLookupProgress::reject);
    cmdCancel->setFocus();
}

void frmLookupProgress::reject()
{
    // Escape and the frame's close end up here as well as Cancel. The window stays until
    // the exchange has ended; its owner closes it.
    if (m_cancelled)
        return;
    m_cancelled = true;
    cmdCancel->setEnabled(false);
    emit cancelRequested();
}
