// The C++ runtime's failure paths, replaced for the shipped launcher only.
//
// The launcher throws and catches nothing. What the library would throw for
// (memory exhausted, a text longer than memory could hold) ends the process
// here at once, as an uncaught exception would, and keeps the exception
// machinery, the library's message formatting and its name demangler out of
// the executable. Tests and fuzzers link the ordinary runtime.
#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

[[noreturn]] void endForLackOfMemory() { ::ExitProcess(ERROR_NOT_ENOUGH_MEMORY); }

}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    endForLackOfMemory();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace std {

void __throw_bad_alloc() { endForLackOfMemory(); }
void __throw_bad_array_new_length() { endForLackOfMemory(); }
void __throw_length_error(const char*) { endForLackOfMemory(); }
void __throw_logic_error(const char*) { endForLackOfMemory(); }
void __throw_out_of_range(const char*) { endForLackOfMemory(); }
void __throw_out_of_range_fmt(const char*, ...) { endForLackOfMemory(); }

// The strings' members, instantiated here with a section each, so that the
// linker keeps only the members the launcher calls instead of the library's
// whole instantiation.
template class basic_string<char>;
template class basic_string<wchar_t>;

}  // namespace std

namespace __gnu_cxx {

// The default terminate handler would name the exception's type.
void __verbose_terminate_handler() { ::ExitProcess(3); }

}  // namespace __gnu_cxx

// A call of a pure virtual function: a fault, ended as abort() would end it.
extern "C" void __cxa_pure_virtual() { ::ExitProcess(3); }

// The start-up code applies "pseudo relocations": fix-ups of data that the
// linker took from a DLL without being told it was imported. The launcher
// imports functions alone, so its list is empty, and the library's applier
// (with the section lookup and the error printing it brings, 3 KB) stays out.
// Such data is a link error (cmake/lean.cmake links with --disable-auto-import);
// should it ever come in all the same, the process ends before any of the
// launcher's code has run, and every test of the launcher fails.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__, __RUNTIME_PSEUDO_RELOC_LIST_END__;

extern "C" void _pei386_runtime_relocator() {
    if (&__RUNTIME_PSEUDO_RELOC_LIST__ != &__RUNTIME_PSEUDO_RELOC_LIST_END__) ::ExitProcess(3);
}
