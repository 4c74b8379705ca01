// A program that reads a variable of the C runtime's DLL declared as plain
// data, as a careless change would: the linker can only reach it by
// auto-import. The shipped launcher's link options must refuse it.
extern "C" char** _environ;

int main() { return _environ != nullptr ? 0 : 1; }
