import os, sys
sys.exit(1 if os.path.exists('calibration.png') else 0)
