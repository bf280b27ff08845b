// Entry of the quarn program.
#include "core/quarn_main.h"

int main(int argc, char** argv) { quarn::quarn_main(argc, argv); }
