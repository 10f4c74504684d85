#pragma once
// The small window an online lookup shows while it waits for the service: what it waits
// for, a busy bar and Cancel (Escape presses it). It blocks input to the other windows
// while it is shown, so nothing starts a second exchange meanwhile.
#include "movie_lookup/Export.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class VN_LOOKUP_EXPORT frmLookupProgress : public QDialog {
    Q_OBJECT
public:
    explicit frmLookupProgress(const QString &text, QWidget *parent = nullptr);

    // True once Cancel, Escape or the frame's close asked to stop.
    bool cancelled() const { return m_cancelled; }

    QLabel *lblInfo = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *cmdCancel = nullptr;

signals:
    void cancelRequested();

public slots:
    void reject() override;

private:
    bool m_cancelled = false;
};
