#include "OutlineReader.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MuPdf.h"

namespace {

// A name tree of named destinations is walked once, within these bounds:
// its nodes, the entries looked at in all of them, and the length of a
// name (real ones are short).
constexpr std::size_t kMaxNameTreeNodes = 10000;
constexpr std::size_t kMaxNamedDestinations = 100000;
constexpr std::size_t kMaxDestinationNameBytes = 1024;

// A destination array, or nothing when `destination` is none.
pdf_obj* DestinationArray(fz_context* ctx, pdf_obj* destination) {
    pdf_obj* array = nullptr;
    MuTry(ctx, [&] {
        if (pdf_is_dict(ctx, destination))
            destination = pdf_dict_get(ctx, destination, PDF_NAME(D));
        if (pdf_is_array(ctx, destination))
            array = destination;
    });
    return array;
}

std::string TitleText(const char* text) {
    std::string title = text ? text : "";
    if (title.size() <= kMaxOutlineTitleBytes)
        return title;
    std::size_t cut = kMaxOutlineTitleBytes;
    // Back to the first byte of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80)
        --cut;
    title.resize(cut);
    return title;
}

class DestinationResolver {
  public:
    DestinationResolver(fz_context* ctx, pdf_document* pdf, int pageCount)
        : ctx_(ctx), pdf_(pdf), pageCount_(pageCount) {}
    ~DestinationResolver() {
        if (pageTreeLoaded_)
            MuTry(ctx_, [&] { pdf_drop_page_tree(ctx_, pdf_); });
    }
    DestinationResolver(const DestinationResolver&) = delete;
    DestinationResolver& operator=(const DestinationResolver&) = delete;

    // The page (from 0) an outline item leads to, -1 for none: its /Dest,
    // or the /D of a /GoTo action; an explicit array, a name or a string.
    int pageOf(pdf_obj* item) {
        pdf_obj* destination = nullptr;
        bool isName = false, isString = false;
        if (!MuTry(ctx_, [&] {
                destination = pdf_dict_get(ctx_, item, PDF_NAME(Dest));
                if (!destination) {
                    pdf_obj* action = pdf_dict_get(ctx_, item, PDF_NAME(A));
                    if (pdf_name_eq(ctx_, pdf_dict_get(ctx_, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                        destination = pdf_dict_get(ctx_, action, PDF_NAME(D));
                }
                isName = pdf_is_name(ctx_, destination);
                isString = pdf_is_string(ctx_, destination);
            }))
            return -1;
        if (isName || isString)
            destination = named(destination, isName);
        pdf_obj* array = DestinationArray(ctx_, destination);
        if (!array)
            return -1;
        pdf_obj* target = nullptr;
        bool isNumber = false;
        int number = -1;
        if (!MuTry(ctx_, [&] {
                target = pdf_array_get(ctx_, array, 0);
                isNumber = pdf_is_int(ctx_, target);
                number = isNumber ? pdf_to_int(ctx_, target) : -1;
            }))
            return -1;
        // Some writers put the page's number where its object belongs.
        if (isNumber)
            return number >= 0 && number < pageCount_ ? number : -1;
        return pageIndexOf(target);
    }

  private:
    int pageIndexOf(pdf_obj* page) {
        if (!pdf_is_indirect(ctx_, page))
            return -1;
        if (!pageTreeTried_) {
            pageTreeTried_ = true;
            pageTreeLoaded_ = MuTry(ctx_, [&] { pdf_load_page_tree(ctx_, pdf_); });
        }
        int index = -1;
        if (!MuTry(ctx_, [&] { index = pdf_lookup_page_number(ctx_, pdf_, page); }))
            return -1;
        return index >= 0 && index < pageCount_ ? index : -1;
    }

    // The destination named by `name`: in the catalog's /Dests dictionary
    // (the older form) or in the /Dests name tree of its /Names.
    pdf_obj* named(pdf_obj* name, bool isName) {
        const char* text = nullptr;
        std::size_t length = 0;
        pdf_obj* found = nullptr;
        MuTry(ctx_, [&] {
            text = isName ? pdf_to_name(ctx_, name) : pdf_to_str_buf(ctx_, name);
            length = isName ? std::char_traits<char>::length(text) : pdf_to_str_len(ctx_, name);
            pdf_obj* dests = pdf_dict_getp(ctx_, pdf_trailer(ctx_, pdf_), "Root/Dests");
            if (isName)
                found = pdf_dict_get(ctx_, dests, name);
        });
        if (found || !text || length > kMaxDestinationNameBytes)
            return found;
        if (!names_)
            names_ = collectNames();
        const auto entry = names_->find(std::string(text, length));
        return entry == names_->end() ? nullptr : entry->second;
    }

    std::map<std::string, pdf_obj*> collectNames() {
        std::map<std::string, pdf_obj*> names;
        pdf_obj* root = nullptr;
        if (!MuTry(
                ctx_,
                [&] { root = pdf_dict_getp(ctx_, pdf_trailer(ctx_, pdf_), "Root/Names/Dests"); }) ||
            !root)
            return names;
        std::vector<pdf_obj*> pending{root};
        std::set<int> seen;
        std::size_t entriesLookedAt = 0;
        for (std::size_t nodes = 0; !pending.empty() && nodes < kMaxNameTreeNodes; ++nodes) {
            pdf_obj* node = pending.back();
            pending.pop_back();
            int number = 0, kids = 0, pairs = 0;
            pdf_obj* kidArray = nullptr;
            pdf_obj* nameArray = nullptr;
            if (!MuTry(ctx_, [&] {
                    number = pdf_to_num(ctx_, node);
                    kidArray = pdf_dict_get(ctx_, node, PDF_NAME(Kids));
                    kids = pdf_array_len(ctx_, kidArray);
                    nameArray = pdf_dict_get(ctx_, node, PDF_NAME(Names));
                    pairs = pdf_array_len(ctx_, nameArray) / 2;
                }))
                continue;
            if (number != 0 && !seen.insert(number).second)
                continue;
            for (int i = 0; i < pairs && entriesLookedAt < kMaxNamedDestinations;
                 ++i, ++entriesLookedAt) {
                const char* key = nullptr;
                std::size_t length = 0;
                pdf_obj* value = nullptr;
                if (!MuTry(ctx_,
                           [&] {
                               pdf_obj* keyObject = pdf_array_get(ctx_, nameArray, 2 * i);
                               key = pdf_is_string(ctx_, keyObject)
                                         ? pdf_to_str_buf(ctx_, keyObject)
                                         : nullptr;
                               length = pdf_to_str_len(ctx_, keyObject);
                               value = pdf_array_get(ctx_, nameArray, 2 * i + 1);
                           }) ||
                    !key || length > kMaxDestinationNameBytes)
                    continue;
                names.emplace(std::string(key, length), value);
            }
            for (int i = 0; i < kids && pending.size() < kMaxNameTreeNodes; ++i) {
                pdf_obj* kid = nullptr;
                if (MuTry(ctx_, [&] { kid = pdf_array_get(ctx_, kidArray, i); }) && kid)
                    pending.push_back(kid);
            }
        }
        return names;
    }

    fz_context* ctx_;
    pdf_document* pdf_;
    int pageCount_;
    bool pageTreeTried_ = false;
    bool pageTreeLoaded_ = false;
    std::optional<std::map<std::string, pdf_obj*>> names_;
};

} // namespace

std::vector<OutlineEntry> ReadOutlineTree(fz_context* ctx, pdf_document* pdf, int pageCount) {
    std::vector<OutlineEntry> entries;
    pdf_obj* first = nullptr;
    if (!MuTry(ctx,
               [&] { first = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Outlines/First"); }) ||
        !first)
        return entries;
    DestinationResolver resolver(ctx, pdf, pageCount);
    // The items still to be read at each level above the current one: the
    // /Next of every parent whose children are being read.
    std::vector<pdf_obj*> resume;
    std::set<int> seen;
    pdf_obj* item = first;
    // Every pass reads one item or climbs one level; the items are bounded
    // by the count and the climbs by the items.
    while (entries.size() < kMaxOutlineEntries) {
        if (!item) {
            if (resume.empty())
                break;
            item = resume.back();
            resume.pop_back();
            continue;
        }
        int number = 0;
        const char* title = nullptr;
        pdf_obj* child = nullptr;
        pdf_obj* next = nullptr;
        if (!MuTry(ctx, [&] {
                number = pdf_to_num(ctx, item);
                title = pdf_dict_get_text_string(ctx, item, PDF_NAME(Title));
                child = pdf_dict_get(ctx, item, PDF_NAME(First));
                next = pdf_dict_get(ctx, item, PDF_NAME(Next));
            })) {
            item = nullptr; // the rest of this chain cannot be reached
            continue;
        }
        // An item met again leads back into the tree: its chain ends here.
        if (number != 0 && !seen.insert(number).second) {
            item = nullptr;
            continue;
        }
        const int level = static_cast<int>(resume.size()) + 1;
        entries.push_back({level, TitleText(title), resolver.pageOf(item)});
        if (child && level < kMaxOutlineDepth) {
            resume.push_back(next);
            item = child;
        } else {
            item = next;
        }
    }
    return entries;
}
