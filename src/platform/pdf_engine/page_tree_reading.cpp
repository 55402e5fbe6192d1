#include "page_tree_reading.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// What a page takes from the nodes above it when it lacks its own.
constexpr std::array<const char *, 4> kInheritedKeys = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};
using InheritedValues = std::array<QPDFObjectHandle, kInheritedKeys.size()>;

InheritedValues inheritedBelow(QPDFObjectHandle node, InheritedValues values)
{
    for (size_t i = 0; i < kInheritedKeys.size(); ++i) {
        if (node.hasKey(kInheritedKeys[i]))
            values[i] = node.getKey(kInheritedKeys[i]);
    }
    return values;
}

bool isTreeNode(QPDFObjectHandle kid)
{
    return kid.isDictionary() && kid.hasKey("/Kids");
}

bool isPageLeaf(QPDFObjectHandle kid)
{
    if (!kid.isDictionary())
        return false;
    QPDFObjectHandle type = kid.getKey("/Type");
    return type.isNull() || (type.isName() && type.getName() == "/Page");
}

[[noreturn]] void refuseTree(QPDF &pdf, const std::string &message)
{
    throw QPDFExc(qpdf_e_pages, pdf.getFilename(), "", 0, message);
}

struct ListedPage
{
    QPDFObjectHandle page;
    InheritedValues inherited;
};

struct TreeWalk
{
    std::vector<ListedPage> pages;
    int64_t leftOut = 0;
    bool countsWrong = false;
};

// The pages under root in order. A node met twice (a loop, or a node under
// two parents) is refused, as qpdf refuses it.
TreeWalk walkTree(QPDF &pdf, QPDFObjectHandle root)
{
    struct Frame
    {
        QPDFObjectHandle node;
        std::vector<QPDFObjectHandle> kids;
        size_t next = 0;
        InheritedValues inherited;
        size_t pagesBefore = 0;
    };
    TreeWalk walk;
    std::set<QPDFObjGen> met;
    std::vector<Frame> path;
    const auto enter = [&](QPDFObjectHandle node, InheritedValues above) {
        if (node.isIndirect() && !met.insert(node.getObjGen()).second)
            refuseTree(pdf, "Loop detected in /Pages structure");
        QPDFObjectHandle kids = node.getKey("/Kids");
        path.push_back({node, kids.isArray() ? kids.getArrayAsVector() : std::vector<QPDFObjectHandle>{}, 0,
                        inheritedBelow(node, above), walk.pages.size()});
    };
    enter(root, {});
    while (!path.empty()) {
        Frame &frame = path.back();
        if (frame.next == frame.kids.size()) {
            // Readers that trust /Count (Qt Pdf) find pages by it.
            QPDFObjectHandle count = frame.node.getKey("/Count");
            const auto below = int64_t(walk.pages.size() - frame.pagesBefore);
            if (!count.isInteger() || count.getIntValue() != below)
                walk.countsWrong = true;
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = frame.kids[frame.next++];
        const InheritedValues inherited = frame.inherited;
        if (isTreeNode(kid))
            enter(kid, inherited);
        else if (isPageLeaf(kid))
            walk.pages.push_back({kid, inherited});
        else
            ++walk.leftOut;
    }
    return walk;
}

// node, the catalog's /Pages from now on, lists exactly pages, each holding
// what it inherited from the nodes it leaves.
void listPages(QPDF &pdf, QPDFObjectHandle catalog, QPDFObjectHandle node, const std::vector<ListedPage> &pages)
{
    std::vector<QPDFObjectHandle> kids;
    kids.reserve(pages.size());
    for (const ListedPage &listed : pages) {
        QPDFObjectHandle page = listed.page.isIndirect() ? listed.page : pdf.makeIndirectObject(listed.page);
        for (size_t i = 0; i < kInheritedKeys.size(); ++i) {
            QPDFObjectHandle value = listed.inherited[i];
            if (value.isInitialized() && !value.isNull() && !page.hasKey(kInheritedKeys[i]))
                page.replaceKey(kInheritedKeys[i], value.isIndirect() ? value : value.shallowCopy());
        }
        page.replaceKey("/Parent", node);
        kids.push_back(page);
    }
    node.removeKey("/Parent");
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(int64_t(kids.size())));
    catalog.replaceKey("/Pages", node);
    pdf.updateAllPagesCache();
}

} // namespace

PageTreeReading readPageTree(QPDF &pdf)
{
    QPDFObjectHandle catalog = pdf.getRoot();
    QPDFObjectHandle root = catalog.getKey("/Pages");
    // As qpdf mends it: a /Pages naming a page or an inner node climbs its
    // /Parent links to the top, stopping where they turn back.
    bool climbed = false;
    std::set<QPDFObjGen> climbedFrom;
    while (root.isDictionary() && root.getKey("/Parent").isDictionary()) {
        if (root.isIndirect() && !climbedFrom.insert(root.getObjGen()).second)
            break;
        root = root.getKey("/Parent");
        climbed = true;
    }
    // No tree at all: qpdf's own reading says what it makes of it.
    if (!root.isDictionary() || (!root.hasKey("/Kids") && !isPageLeaf(root)))
        return {};
    if (!root.hasKey("/Kids")) {
        // The one page itself, as Qt Pdf and poppler read it.
        QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        listPages(pdf, catalog, node, {{root, {}}});
        return {1, 0, true};
    }
    const TreeWalk walk = walkTree(pdf, root);
    PageTreeReading reading{int64_t(walk.pages.size()), walk.leftOut, climbed || walk.leftOut > 0 || walk.countsWrong};
    if (reading.mended)
        listPages(pdf, catalog, root, walk.pages);
    return reading;
}
