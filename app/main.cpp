/*
 * Hands the arguments to mirl_main and returns its exit status.
 */
#include "app/mirl_app.h"

int main(int argc, char** argv) { return app::mirl_main(argc, argv); }
