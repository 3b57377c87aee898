# Empty dependencies file for corve-onboarding-probe.
# This may be replaced when dependencies are built.
