#pragma once
// Shows a local XML document through the XSL style sheet its xml-stylesheet instruction
// names (libxslt; no network, no file writes from a sheet), a plain HTML file as it is,
// and "about:blank" as an empty page. Links to http/https open in the user's browser.
#include "platform/Export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextBrowser>

namespace platform {

// The HTML that the XML file's style sheet makes of it. False with a message for the
// user when the file, its style sheet or the transformation fails.
VN_PLATFORM_EXPORT bool renderXmlFile(const QString &xmlPath, QString *html, QString *error);
// The same for a document held in memory, read as if it were the file at xmlPath (its style
// sheet is found beside that path). Without data, the file itself. `numbers` are handed to
// the sheet's top-level parameters of those names (a sheet without them ignores them).
VN_PLATFORM_EXPORT bool renderXmlData(const QString &xmlPath, const QByteArray *data, QString *html, QString *error,
                                      const QList<QPair<QByteArray, qint64>> &numbers = {});

class VN_PLATFORM_EXPORT WebView : public QTextBrowser {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    // A local file path or "about:blank" (any case).
    void navigate(const QString &target);
    // Shows HTML made elsewhere from the file at target (pictures resolve beside it).
    void showHtml(const QString &html, const QString &target);
    // What navigate was last given.
    QString currentTarget() const { return m_target; }
    // Why the last file could not be shown; empty when it was shown.
    QString errorText() const { return m_error; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void openLink(const QUrl &url);
    void showError(const QString &text);

    QString m_target;
    QString m_error;
    QString m_baseFolder;
};

} // namespace platform
