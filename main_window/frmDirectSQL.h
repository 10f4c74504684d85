#pragma once
// The direct SQL window: an administrator runs one command at a time against the catalogue.
// Each command runs in its own transaction, committed only after the user has seen how
// many rows it changes.
#include <QWidget>
#include <memory>

class DbConnection;
class QPlainTextEdit;
class QPushButton;

class frmDirectSQL : public QWidget {
    Q_OBJECT
public:
    explicit frmDirectSQL(QWidget *parent = nullptr);
    ~frmDirectSQL() override;

    // True while the window holds an open connection to the catalogue.
    bool hasConnection() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();
    void cmdExecute_Click();

    QPlainTextEdit *txtSQL = nullptr;
    QPushButton *cmdExecute = nullptr;
    std::unique_ptr<DbConnection> m_conn;
};
