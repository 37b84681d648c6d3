#include "ani/ComEffPart.h"

namespace an {
namespace {
ComEffPartFactory& factorySlot() {
    static ComEffPartFactory factory;
    return factory;
}
}  // namespace

void setComEffPartFactory(ComEffPartFactory factory) { factorySlot() = std::move(factory); }
const ComEffPartFactory& comEffPartFactory() { return factorySlot(); }

}  // namespace an
