#include "ani/ComEffPart.h"

#include "ani/CComEffNode.h"

namespace an {
namespace {
ComEffPartFactory& factorySlot() {
    // Combined effect nodes unless a caller installs another factory.
    static ComEffPartFactory factory = makeComEffNodePart;
    return factory;
}
}  // namespace

void setComEffPartFactory(ComEffPartFactory factory) { factorySlot() = std::move(factory); }
const ComEffPartFactory& comEffPartFactory() { return factorySlot(); }

}  // namespace an
