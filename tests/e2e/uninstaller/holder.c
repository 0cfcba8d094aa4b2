/* Holds a file open without sharing its deletion, as a running program holds its files:
   holder FILE READY opens FILE, then creates READY and waits until it is killed. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    HANDLE file, ready;
    if (argc != 3)
        return 2;
    file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
