/*
 * Lowers the search text once and builds a Boyer-Moore searcher over it; In lowers a row text into
 * a reused buffer and hands it to InFolded, which does the matching.
 */
#include "menu/text_search.h"

#include <algorithm>

#include "menu/menu.h"

namespace Tessel {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
    return lowered;
}

}  // namespace

TextSearch::TextSearch(std::string_view search) : needle_(Lowered(search)), searcher_(needle_.cbegin(), needle_.cend()) {}

void TextSearch::Set(std::string_view search) {
    needle_ = Lowered(search);
    // The searcher holds iterators into needle_, so it must be rebuilt whenever needle_ changes;
    // the old ones may dangle.
    searcher_ = Searcher(needle_.cbegin(), needle_.cend());
}

bool TextSearch::InFolded(std::string_view folded) const {
    folded = folded.substr(0, kMostShownTextBytes);
    // An empty search matches every text.
    if (needle_.empty()) {
        return true;
    }
    return needle_.size() <= folded.size() && std::search(folded.begin(), folded.end(), searcher_) != folded.end();
}

bool TextSearch::In(std::string_view text) {
    text = text.substr(0, kMostShownTextBytes);
    lowered_.resize(text.size());
    std::transform(text.begin(), text.end(), lowered_.begin(), Lower);
    return InFolded(lowered_);
}

}  // namespace Tessel
