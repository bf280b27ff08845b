// Entry of the quarn program.
#include "app/quarn_main.h"

int main(int argc, char** argv) { quarn::quarn_main(argc, argv); }
