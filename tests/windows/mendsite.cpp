// Mends the site at ROOT as a run's mending does, every reference that misses its file only by
// letter case written anew, into a journal of its own, in a process that ends itself as a kill
// does at MOMENT (recorded, temporaryWritten or swapped) of a page's replacement.
// Usage: tarvolin_mendsite ROOT MOMENT
#include "links/sitemending.h"
#include "platform/console.h"
#include "platform/journal.h"
#include "platform/nativename.h"
#include "platform/sitefolder.h"
#include "support/killself.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    using namespace tarvolin;
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvolin_mendsite ROOT MOMENT\n");
        return 2;
    }
    const ReplaceMoment moment = std::strcmp(argv[2], "recorded") == 0 ? ReplaceMoment::Recorded
        : std::strcmp(argv[2], "swapped") == 0                         ? ReplaceMoment::Swapped
                                               : ReplaceMoment::TemporaryWritten;
    setReplaceMomentHook([moment](ReplaceMoment reached, const QByteArray &) {
        if (reached == moment) {
            test::killThisProcess();
        }
    });
    const QByteArray root = withTrailingSeparator(programArguments(argc, argv)[1]);
    const Result<SiteLinks> site = readSiteLinks(root);
    if (!site) {
        std::fprintf(stderr, "cannot read the site\n");
        return 1;
    }
    const SiteRenames renames;
    RunJournal journal("klein");
    mendSite(root, SiteMending(*site, renames), &journal, false, [](const PageMending &) {});
    return 0;
}
