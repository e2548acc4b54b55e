#pragma once
// A typed search over row texts: the text lowered once (ASCII letters) and looked for with a
// searcher whose cost is linear in the text, so that no text of repeated letters makes a long
// search slow. A text is looked at up to kMostShownTextBytes, what a panel ever shows.

#include <functional>
#include <string>
#include <string_view>

namespace Tessel {

class TextSearch {
public:
    explicit TextSearch(std::string_view search = {});
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Searches for `search` from now on.
    void Set(std::string_view search);
    bool Empty() const { return needle_.empty(); }

    // Whether the text, already lowered, holds the search within its matched bytes.
    bool InFolded(std::string_view folded) const;
    // Whether the text holds the search, ignoring the case of ASCII letters. Lowers into storage
    // kept from call to call, so a steady frame allocates nothing.
    bool In(std::string_view text);

private:
    using Searcher = std::boyer_moore_searcher<std::string::const_iterator>;

    std::string needle_;
    Searcher searcher_;
    std::string lowered_;
};

}  // namespace Tessel
