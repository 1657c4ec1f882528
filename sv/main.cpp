/*
 * Hands the command line to sitrovaMain and exits with its result.
 */
#include "shell/sitrovamain.h"

int main(int argc, char *argv[])
{
    return sitrovaMain(argc, argv);
}
