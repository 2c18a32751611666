import shutil
import sys

from tree_check import read_bytes, run_vantu

# Blanks inside a value are escaped in config.txt, so the created challenge reads its own
# options back: the scheme with its blank and the test name "test A".
config = read_bytes("ch/config.txt")
if config != b"--metric BLEU:s<\\ ><_>  --test-name test\\ A":
    sys.exit("config.txt: %r" % config)
shutil.copy("ch/test A/expected.tsv", "ch/test A/out.tsv")
run = run_vantu([], cwd="ch")
if run.returncode != 0 or run.stdout != "1.0\n":
    sys.exit("evaluation: exit %d, stdout %r, stderr %r" % (run.returncode, run.stdout, run.stderr))
