import shutil
import sys

from tree_check import check_tree, run_vantu

# A second --init on the same challenge accepts its directories, refuses at the first
# file and leaves every file as it was.
shutil.copytree("ch", "first")
second = run_vantu(["--init", "--expected-directory", "ch", "--metric", "MAP"])
if second.returncode != 1 or second.stderr != "vantu: File already there: `ch/.gitignore`\n":
    sys.exit("second run: exit %d, stderr %r" % (second.returncode, second.stderr))
check_tree("ch", "first")
