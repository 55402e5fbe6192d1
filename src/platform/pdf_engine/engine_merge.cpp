#include "engine_ops.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>

namespace engine_ops {
namespace {

// Optional content (layers). Pages copied into another document keep their
// /OC marks, but what is hidden lives in the catalog's /OCProperties: without
// it every layer shows. It is carried with the pages, its groups copied
// through the same foreign copy as the pages, so they stay the ones the
// pages name.

// A foreign object into out: indirect ones through qpdf's copy, direct
// containers element by element (qpdf copies only indirect objects).
QPDFObjectHandle copyInto(QPDF &out, QPDFObjectHandle foreign)
{
    if (foreign.isIndirect())
        return out.copyForeignObject(foreign);
    if (foreign.isArray()) {
        QPDFObjectHandle array = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : foreign.getArrayAsVector())
            array.appendItem(copyInto(out, item));
        return array;
    }
    if (foreign.isDictionary()) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (const auto &[key, value] : foreign.getDictAsMap())
            dict.replaceKey(key, copyInto(out, value));
        return dict;
    }
    return foreign.shallowCopy();
}

std::vector<QPDFObjectHandle> arrayItems(QPDFObjectHandle dict, const std::string &key)
{
    QPDFObjectHandle value = dict.isDictionary() ? dict.getKey(key) : QPDFObjectHandle::newNull();
    return value.isArray() ? value.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

bool holds(const std::vector<QPDFObjectHandle> &items, QPDFObjectHandle item)
{
    return std::any_of(items.begin(), items.end(), [&](QPDFObjectHandle other) {
        return other.isIndirect() && item.isIndirect() && other.getObjGen() == item.getObjGen();
    });
}

// items with the groups of more that it does not hold yet.
QPDFObjectHandle joined(std::vector<QPDFObjectHandle> items, const std::vector<QPDFObjectHandle> &more)
{
    for (QPDFObjectHandle item : more)
        if (!holds(items, item))
            items.push_back(item);
    return QPDFObjectHandle::newArray(items);
}

bool baseStateOff(QPDFObjectHandle config)
{
    QPDFObjectHandle base = config.isDictionary() ? config.getKey("/BaseState") : QPDFObjectHandle::newNull();
    return base.isName() && base.getName() == "/OFF";
}

// The groups of config that start hidden (or shown) under its base state.
std::vector<QPDFObjectHandle> groupsIn(const std::vector<QPDFObjectHandle> &groups, QPDFObjectHandle config,
                                       bool hidden)
{
    const bool allOff = baseStateOff(config);
    const std::vector<QPDFObjectHandle> off = arrayItems(config, "/OFF");
    const std::vector<QPDFObjectHandle> on = arrayItems(config, "/ON");
    std::vector<QPDFObjectHandle> out;
    for (QPDFObjectHandle group : groups) {
        const bool isHidden = allOff ? !holds(on, group) : holds(off, group);
        if (isHidden == hidden)
            out.push_back(group);
    }
    return out;
}

// out's /OCProperties joined with those of source's catalog, already
// copied into out: every group, and a default configuration that hides
// what either hid. Alternate configurations stay out's own.
QPDFObjectHandle joinedOptionalContent(QPDFObjectHandle mine, QPDFObjectHandle theirs)
{
    const std::vector<QPDFObjectHandle> myGroups = arrayItems(mine, "/OCGs");
    const std::vector<QPDFObjectHandle> theirGroups = arrayItems(theirs, "/OCGs");
    QPDFObjectHandle myConfig = mine.getKey("/D");
    QPDFObjectHandle theirConfig = theirs.getKey("/D");
    QPDFObjectHandle config = myConfig.isDictionary() ? myConfig.shallowCopy() : QPDFObjectHandle::newDictionary();
    // Under a base state of OFF the groups shown are listed, else the hidden ones.
    if (baseStateOff(config))
        config.replaceKey("/ON", joined(arrayItems(config, "/ON"), groupsIn(theirGroups, theirConfig, false)));
    else
        config.replaceKey("/OFF", joined(arrayItems(config, "/OFF"), groupsIn(theirGroups, theirConfig, true)));
    for (const char *key : {"/Order", "/RBGroups", "/Locked", "/AS"}) {
        QPDFObjectHandle a = config.getKey(key),
                         b = theirConfig.isDictionary() ? theirConfig.getKey(key) : QPDFObjectHandle::newNull();
        if (a.isArray() && b.isArray())
            config.replaceKey(key, joined(a.getArrayAsVector(), b.getArrayAsVector()));
        else if (!a.isArray() && b.isArray() && (std::string(key) != "/Order" || myGroups.empty()))
            config.replaceKey(key, b);
    }
    QPDFObjectHandle result = mine.shallowCopy();
    result.replaceKey("/OCGs", joined(myGroups, theirGroups));
    result.replaceKey("/D", config);
    return result;
}

} // namespace

// Carries source's optional content into out's catalog, joined with any
// out has. A document whose layers cannot be read fails as a damaged one:
// its pages without them would show what it hides.
void carryOptionalContent(QPDF &out, QPDF &source)
{
    QPDFObjectHandle theirs = source.getRoot().getKey("/OCProperties");
    if (!theirs.isDictionary() || arrayItems(theirs, "/OCGs").empty())
        return;
    QPDFObjectHandle copied = copyInto(out, theirs);
    QPDFObjectHandle root = out.getRoot();
    QPDFObjectHandle mine = root.getKey("/OCProperties");
    root.replaceKey("/OCProperties", mine.isDictionary() ? joinedOptionalContent(mine, copied) : copied);
}

EngineReply mergeFrom(const EngineRequest &request, EngineJobContext &job)
{
    EngineEditor &editor = store(job).editor(request.integer("handleId"));
    auto source = parseSource(job, request);
    QPDFPageDocumentHelper target(editor.base->pdf);
    for (auto &page : QPDFPageDocumentHelper(source->pdf).getAllPages()) {
        job.checkCancelled();
        target.addPage(page, false);
    }
    carryOptionalContent(editor.base->pdf, source->pdf);
    editor.merged.push_back(source);
    return EngineReply()
        .add("pageCount", int64_t(editor.base->pdf.getAllPages().size()))
        .add("leftOut", source->tree.leftOut);
}

} // namespace engine_ops
