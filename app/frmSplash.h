#pragma once
#include <QTimer>
#include <QWidget>

class QLabel;

// The splash window shown while the program starts: topmost at first, leaves the top band
// at the first tick of its timer and closes itself at the second.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    void load();  // shows the window and starts its timer
    void setStatus(const QString &text);
    QString status() const;
    int ticks() const { return m_ticks; }
    QTimer *timer() { return &tmr; }
    void tick();  // one timer tick (public so that tests can drive it)

protected:
    void closeEvent(QCloseEvent *e) override;

private:

    QLabel *lblStatus = nullptr;
    QLabel *lblCredit = nullptr;
    QTimer tmr;
    int m_ticks = 0;  // survives closing and showing again
};

// The one splash window of the run (created on first use).
frmSplash *Splash();
bool SplashExists();
