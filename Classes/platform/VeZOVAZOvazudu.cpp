#include "platform/VeZOVAZOvazudu.h"

namespace varn {

VeZOVAZOvazudu* VeZOVAZOvazudu::instance_ = nullptr;

VeZOVAZOvazudu* VeZOVAZOvazudu::getInstance() {
    if (!instance_) instance_ = new VeZOVAZOvazudu();
    return instance_;
}

void VeZOVAZOvazudu::purge() {
    VeZOVAZOvazudu* doomed = instance_;
    instance_ = nullptr;
    delete doomed;
}

}  // namespace varn
