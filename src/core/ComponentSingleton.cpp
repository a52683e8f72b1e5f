/*
 * Turns a type's runtime name into readable text, or returns the raw name when demangling fails.
 */
#include "core/ComponentSingleton.h"

#include <memory>

std::string DemangledName(const std::type_info& t) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> p(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && p ? std::string(p.get()) : std::string(t.name());
}
