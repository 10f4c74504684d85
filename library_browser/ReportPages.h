#pragma once
// A long report shown a page at a time: one pass over the file finds where its entries
// (the elements right under the root) begin, and each page becomes a small document of its
// own, with the file's header and root, that its style sheet can render quickly.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class ReportPages {
public:
    // A page ends after this many entries or once it holds this many bytes. Making a page
    // and laying it out are each one step the window cannot answer in: at this size each
    // stays well under a tenth of a second on a busy machine too. An entry longer than that
    // (a group of many movies) is cut between its movies: the page after it opens the group
    // again, and the group carries its whole count (attribute "count") on every page.
    static constexpr int kEntriesPerPage = 500;
    static constexpr qint64 kBytesPerPage = 64 * 1024;

    // Reads the file's structure; false with a message when it is no readable XML report.
    // `progress`, when set, is called after every megabyte read with the bytes read so far and
    // the file's size (a window lets its events run and shows how far it is).
    // `firstPage`, when set, is given the first page's document as soon as the scan has
    // passed its end and the end of a group cut there (a long report shows it while the rest
    // is scanned).
    bool open(const QString &xmlPath, QString *error,
              const std::function<void(qint64 read, qint64 size)> &progress = {},
              const std::function<void(const QByteArray &doc)> &firstPage = {});
    // True while the file is the one last opened, unchanged since.
    bool isCurrent(const QString &xmlPath) const;

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    qint64 entryCount() const { return m_entries; }
    // The whole report's figures for every page's heading: the entries under the root that
    // are not movies (actors, years ...), and the "movies" elements at any depth.
    qint64 groupCount() const { return m_groups; }
    qint64 movieCount() const { return m_movies; }
    // Page 0 .. pageCount()-1 as a document of its own; empty when it cannot be read.
    QByteArray pageDocument(int page, QString *error) const;

private:
    // An entry cut between pages: where it and its start tag end, where its movies begin,
    // its element's name and, once its end was read, how many movies it holds.
    struct Cut {
        qint64 start = 0, tagEnd = 0, headEnd = 0;
        QByteArray name;
        qint64 movies = -1;
    };
    struct Page {
        qint64 start = 0;
        int cut = -1;  // the cut entry open where the page starts
    };
    // The document of page p (its pages known so far; the last one runs to `to`).
    QByteArray documentOf(const QString &path, int page, qint64 to, QString *error) const;

    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    qint64 m_headerEnd = 0;  // just after the root's start tag
    qint64 m_rootEnd = 0;    // where the root's end tag starts
    QByteArray m_rootName;
    QVector<Page> m_pages;
    QVector<Cut> m_cuts;
    qint64 m_entries = 0;
    qint64 m_groups = 0;
    qint64 m_movies = 0;
};
