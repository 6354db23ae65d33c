/*
 * Checks the links of Markdown pages against the files on disk and the headings of the pages they
 * lead to. Pages travel as a map from path, relative to the tree's root, to text; brokenLinks
 * takes the targets out of each text, resolves them from the page's own folder and looks a "#"
 * part up among the anchors computed from the target's headings. Two tests apply this to the
 * source tree at TARVOLIN_SOURCE_DIR. A parameterized one runs brokenLinks over small trees
 * written to a temporary folder, so that the checker itself is tested.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What a page's text is once its fenced code blocks and code spans are taken out: neither holds
// a link or a heading. A span becomes one character, so that link texts stay links.
QString withoutCode(const QString &text)
{
    QStringList kept;
    bool inFence = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            // A fence line toggles the state and becomes an empty line itself; a fence left open
            // blanks everything to the end of the text.
            inFence = !inFence;
            kept << QString();
            continue;
        }
        kept << (inFence ? QString() : line);
    }
    // Runs after the fences are gone, so that their backticks cannot pair with those of a span.
    // The class also matches line breaks, so a span may run over two lines.
    static const QRegularExpression span(QStringLiteral("`[^`]*`"));
    return kept.join(QLatin1Char('\n')).replace(span, QStringLiteral("c"));
}

// The anchors a Markdown viewer gives a page's headings: lower case, every character but letters,
// digits, blanks, "-" and "_" dropped, blanks made "-", a repeated one numbered from 1.
QSet<QString> anchorsOf(const QString &text)
{
    QSet<QString> anchors;
    std::map<QString, int> seen;
    // With MultilineOption "^" and "$" hold at each line. Closing "#" signs stay out of the
    // capture: "## Again ##" gives "Again".
    static const QRegularExpression heading(
        QStringLiteral("^#{1,6} +(.*?) *#* *$"), QRegularExpression::MultilineOption);
    QStringList lines;
    bool inFence = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            inFence = !inFence;
        } else if (!inFence) {
            // Only the backticks go, not the words between them, which withoutCode would lose:
            // "How long `make test` takes" must give "how-long-make-test-takes".
            lines << QString(line).remove(QLatin1Char('`'));
        }
    }
    auto matches = heading.globalMatch(lines.join(QLatin1Char('\n')));
    while (matches.hasNext()) {
        QString anchor;
        // Each blank becomes its own "-", also where the character between two was dropped: "Über
        // Ä, ö & ß!" gives "über-ä-ö--ß".
        for (const QChar c : matches.next().captured(1).toLower()) {
            if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
                anchor += c;
            } else if (c == QLatin1Char(' ')) {
                anchor += QLatin1Char('-');
            }
        }
        // The count before this heading: 0 for the first "again", which stays as it is, 1 for the
        // second, which becomes "again-1".
        const int repeat = seen[anchor]++;
        anchors.insert(repeat == 0 ? anchor : anchor + QLatin1Char('-') + QString::number(repeat));
    }
    return anchors;
}

// A link as its page writes it, percent escapes and "#" part included, so that a failure can quote
// it literally.
struct Link
{
    QString page;
    QString target;
};

// The pattern starts at "](", not at the link's text, so it also finds images and links whose text
// breaks over lines. The target ends at the first blank or ")"; a title after it is skipped.
QList<Link> linksOf(const QString &page, const QString &text)
{
    QList<Link> links;
    static const QRegularExpression link(QStringLiteral("\\]\\(\\s*([^)\\s]+)[^)]*\\)"));
    auto matches = link.globalMatch(withoutCode(text));
    while (matches.hasNext()) {
        links.append({ page, matches.next().captured(1) });
    }
    return links;
}

// Every relative link of the pages (paths relative to the tree's root, each with its text) that
// finds no file, or no heading of its page: "docs/a.md: b.md#c".
QStringList brokenLinks(const QDir &root, const std::map<QString, QString> &pages)
{
    QStringList broken;
    // Targets with a scheme, such as "https:" or "mailto:", have no file in the tree and are
    // passed over.
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    for (const auto &[page, text] : pages) {
        for (const Link &link : linksOf(page, text)) {
            if (scheme.match(link.target).hasMatch()) {
                continue;
            }
            const qsizetype hash = link.target.indexOf(QLatin1Char('#'));
            // Without a "#" hash is -1, for which left() gives the whole target.
            const QString path = link.target.left(hash);
            const QString anchor = hash < 0 ? QString() : link.target.mid(hash + 1);
            const QString pageFolder = QFileInfo(page).path();
            // The cleaned path has the form of the keys of pages: README.md has the folder ".", so
            // "./docs/guide.md" becomes "docs/guide.md". An empty path, as in "#top", means the
            // page itself.
            const QString file = path.isEmpty() ? page
                                                : QDir::cleanPath(pageFolder + QLatin1Char('/')
                                                    + QUrl::fromPercentEncoding(path.toUtf8()));
            // After cleaning, a leading "../" is left only where the link climbs out of the root;
            // that counts as broken even if a file lies there.
            if (file.startsWith(QLatin1String("../")) || !QFileInfo::exists(root.filePath(file))) {
                broken << page + QStringLiteral(": ") + link.target;
                continue;
            }
            if (anchor.isEmpty()) {
                continue;
            }
            QString targetText;
            // A file outside the map is read from disk; one that cannot be opened leaves the text
            // empty, so its anchor is reported.
            if (const auto known = pages.find(file); known != pages.end()) {
                targetText = known->second;
            } else if (QFile f(root.filePath(file)); f.open(QIODevice::ReadOnly)) {
                targetText = QString::fromUtf8(f.readAll());
            }
            if (!anchorsOf(targetText).contains(anchor)) {
                broken << page + QStringLiteral(": ") + link.target;
            }
        }
    }
    return broken;
}

// A file that does not open fails the running test without ending it; the text is then empty.
QString readAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The README and every page of docs/, by their paths from the tree's root.
std::map<QString, QString> documentation(const QDir &root)
{
    std::map<QString, QString> pages { { QStringLiteral("README.md"),
        readAll(root.filePath(QStringLiteral("README.md"))) } };
    const QDir docs(root.filePath(QStringLiteral("docs")));
    // Lists the files directly in docs/, without its subfolders.
    for (const QString &name : docs.entryList({ QStringLiteral("*.md") }, QDir::Files)) {
        pages.emplace(QStringLiteral("docs/") + name, readAll(docs.filePath(name)));
    }
    return pages;
}

TEST(DocLinks, EveryLinkOfTheReadmeAndTheDocsFindsItsFileAndHeading)
{
    const QDir root(QStringLiteral(TARVOLIN_SOURCE_DIR));
    const auto pages = documentation(root);
    // README.md is in the map in any case, so a second entry proves that docs/ was found and the
    // check below has pages to look at.
    ASSERT_GT(pages.size(), 1u) << "no pages in docs/";
    EXPECT_EQ(brokenLinks(root, pages).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(DocLinks, TheReadmeLeadsToEveryPageOfTheDocsAndShowsAScreenshot)
{
    const QDir root(QStringLiteral(TARVOLIN_SOURCE_DIR));
    const auto pages = documentation(root);
    QSet<QString> targets;
    for (const Link &link :
        linksOf(QStringLiteral("README.md"), pages.at(QStringLiteral("README.md")))) {
        // A link to a heading counts for its page: "docs/a.md#b" becomes "docs/a.md". The rest is
        // compared as written, so "./docs/a.md" would not match.
        targets.insert(link.target.section(QLatin1Char('#'), 0, 0));
    }
    for (const auto &page : pages) {
        if (page.first != QLatin1String("README.md")) {
            EXPECT_TRUE(targets.contains(page.first)) << page.first.toStdString();
        }
    }
    static const QRegularExpression image(
        QStringLiteral("!\\[[^\\]]*\\]\\((docs/[^)\\s]+\\.png)\\)"));
    const auto shown = image.match(pages.at(QStringLiteral("README.md")));
    ASSERT_TRUE(shown.hasMatch());
    // The size of a missing file is 0 too, so this covers both a missing and an empty picture.
    EXPECT_GT(QFileInfo(root.filePath(shown.captured(1))).size(), 0);
}

// One small tree and the links expected as broken, in the order brokenLinks finds them: pages by
// path, links by place in the text. The tag becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct BrokenCase
{
    const char *tag;
    std::map<std::string, std::string> pages;
    std::vector<std::string> broken;
};

// GoogleTest finds this by its name and prints the tag in place of the row's contents.
void PrintTo(const BrokenCase &row, std::ostream *out)
{
    *out << row.tag;
}

class DocLinksCheck : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(DocLinksCheck, FindsExactlyTheLinksThatLeadNowhere)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QDir root(tree.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("docs")));
    // The picture lies on disk but not in the map: a link without an anchor needs only the file's
    // existence.
    QFile picture(root.filePath(QStringLiteral("docs/bild.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("png");
    picture.close();
    std::map<QString, QString> pages;
    for (const auto &[path, text] : GetParam().pages) {
        QFile file(root.filePath(QString::fromStdString(path)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        pages.emplace(QString::fromStdString(path), QString::fromStdString(text));
    }
    std::vector<std::string> found;
    for (const QString &link : brokenLinks(root, pages)) {
        found.push_back(link.toStdString());
    }
    EXPECT_EQ(found, GetParam().broken);
}

// Two equal headings give "again" and "again-1" but no "again-2"; the fenced one gives no anchor.
const std::string guide = "# Guide\n\n## How long `make test` takes\n\n## Über Ä, ö & ß!\n\n"
                          "## Again\n\n## Again\n\n```\n## Not a heading\n```\n";

// The second row holds near misses: "#how-long" is only the beginning of a real anchor, and
// "../../x.md" leaves the tree from docs/.
INSTANTIATE_TEST_SUITE_P(Cases, DocLinksCheck,
    testing::Values(
        BrokenCase { "links_that_resolve",
            { { "README.md",
                  "[a](docs/guide.md) [b](docs/guide.md#how-long-make-test-takes)\n"
                  "![c](docs/bild.png) [d](https://example.org/x.md) [e](#top)\n# Top\n" },
                { "docs/guide.md",
                    guide
                        + "[up](../README.md#top) [f](#über-ä-ö--ß) [g](#again-1) "
                          "[h](bild.png)\n" } },
            {} },
        BrokenCase { "a_missing_file_anchor_or_picture",
            { { "README.md",
                  "[a](docs/gone.md) [b](docs/guide.md#how-long)\n![c](docs/bild.jpg) "
                  "[d](#nowhere)\n" },
                { "docs/guide.md",
                    guide + "[e](#again-2) [f](#not-a-heading) [g](../../x.md)\n" } },
            { "README.md: docs/gone.md", "README.md: docs/guide.md#how-long",
                "README.md: docs/bild.jpg", "README.md: #nowhere", "docs/guide.md: #again-2",
                "docs/guide.md: #not-a-heading", "docs/guide.md: ../../x.md" } },
        BrokenCase { "a_link_over_two_lines_and_none_in_code",
            { { "README.md",
                "see [the\n  guide](docs/lost.md) "
                "`[not](a-link.md)`\n```\n[no](link.md)\n```\n" } },
            { "README.md: docs/lost.md" } }),
    [](const testing::TestParamInfo<BrokenCase> &info) { return std::string(info.param.tag); });

} // namespace
