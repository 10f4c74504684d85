// The program that a window library is linked into whole to show that it needs nothing above
// it (cmake/VnLibrary.cmake); it is never run.
int main()
{
    return 0;
}
