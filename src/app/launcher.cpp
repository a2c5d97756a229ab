// The program of the one-library build (CANDY_ONE_LIBRARY): the game is all in libcandy.so,
// and this only starts it, as SDL's own start does on a phone.
extern "C" int candy_main(int argc, char** argv);

int main(int argc, char** argv)
{
    return candy_main(argc, argv);
}
