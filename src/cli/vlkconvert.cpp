// vlkconvert: the command-line front end over the core planner and scheduler.
#include <cstdio>

int main() {
    std::puts("usage: vlkconvert [--settings FILE] [--target wav|gogo|lame|blade|ogg|ape] FILE...");
    return 2;
}
