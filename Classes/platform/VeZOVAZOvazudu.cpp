/*
 * Creates the manager when it is first asked for, and runs the unload hook, if one was set,
 * whenever an instance is destroyed.
 */
#include "platform/VeZOVAZOvazudu.h"

namespace varn {

VeZOVAZOvazudu* VeZOVAZOvazudu::instance_ = nullptr;
void (*VeZOVAZOvazudu::unloadHook_)() = nullptr;

VeZOVAZOvazudu* VeZOVAZOvazudu::getInstance() {
    if (!instance_) instance_ = new VeZOVAZOvazudu();
    return instance_;
}

void VeZOVAZOvazudu::purge() {
    VeZOVAZOvazudu* doomed = instance_;
    instance_ = nullptr;
    delete doomed;
}

VeZOVAZOvazudu::~VeZOVAZOvazudu() {
    if (unloadHook_) unloadHook_();
}

}  // namespace varn
