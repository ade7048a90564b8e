/*
 * Hands the arguments to mirlctl::run and exits with its return value.
 */
#include "cmdclient/client.h"

int main(int argc, char** argv) { return mirlctl::run(argc, argv); }
