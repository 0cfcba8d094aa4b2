# The parts of the two MinGW-w64 toolchains that differ only by triplet. The -posix compilers
# give std::thread and friends; everything is linked statically so that each program depends on
# system DLLs only.
set(CMAKE_C_COMPILER ${BW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BW_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
