#pragma once

#include "mdfe/Colecao.h"

#include <string>

namespace varmet::mdfe {

// A seal; the same list serves lacres, lacRodo, lacUnidTransp and lacUnidCarga.
class TlacresCollectionItem {
public:
    std::string nLacre;
    bool operator==(const TlacresCollectionItem&) const = default;
};
using TlacresCollection = Collection<TlacresCollectionItem>;

} // namespace varmet::mdfe
