// A file of a folder the include check does not list.

int Loose()
{
    return 0;
}
