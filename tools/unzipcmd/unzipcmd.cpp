// unzipcmd ARCHIVE DEST: unpacks ARCHIVE into DEST with the engine, printing
// "progress PERCENT NAME" for every progress report and then "result N"
// with the number Dunzip32.dll would return. Exit status 0 when N is 0.
#include <stdio.h>
#include "app/unzip/unzip_engine.h"

static int Progress(void*, const char* item, int percent) {
    printf("progress %d %s\n", percent, item);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: unzipcmd ARCHIVE DEST\n");
        return 2;
    }
    UnzipParams params;
    params.archive = argv[1];
    params.pattern = "*.*";
    params.destination = argv[2];
    params.progress = Progress;
    int result = UnzipRun(params);
    printf("result %d\n", result);
    return result == 0 ? 0 : 1;
}
